// Loads that keep the window working: on a drive whose every file call waits (a share's round
// trip, made by e2e.sh's --slow-drive), the rows are listed at once, each showing the hourglass
// until its answer is in, while the window scrolls, selects and opens other playlists; the
// status bar says how far the checks are; Escape stops them.
#include "harness.h"
#include "scenarios.h"

#include <cstdio>

namespace e2e {

namespace {

// The slow drive and how many files it holds: \dNNNN\NNNNNNN.mp3, three to a folder.
std::string SlowDrive() {
    return Env("E2E_SLOW_DRIVE");
}
int SlowFiles() {
    return std::atoi(Env("E2E_SLOW_FILES").c_str());
}

// A playlist of every file of the slow drive, in order, written once.
std::string SlowPlaylist() {
    const std::string path = "C:\\test\\slow.m3u";
    std::string bytes;
    char line[64];
    for (int i = 0; i < SlowFiles(); ++i) {
        std::snprintf(line, sizeof line, "%s\\d%04d\\%07d.mp3\r\n", SlowDrive().c_str(), i / 3, i);
        bytes += line;
    }
    return WriteBytes(path, bytes) ? path : "";
}

// What the status bar says, in UTF-16.
// The status at rest for `n` rows, none missing and no stream, `selected` of them selected.
std::wstring SaysAtRest(int n, int selected) {
    auto grouped = [](int v) {
        std::wstring digits = std::to_wstring(v);
        for (std::size_t at = digits.size(); at > 3; at -= 3)
            digits.insert(at - 3, 1, L',');
        return digits;
    };
    std::wstring text = grouped(n) + L" entries \u00B7 0 missing \u00B7 0 streams";
    if (selected > 0) text += L" \u00B7 " + grouped(selected) + L" selected";
    return text;
}

std::wstring StatusText(Target& t) {
    wchar_t text[256] = {};
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(t.statusbar, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                             SMTO_NORMAL, 5000, &result))
        return L"<no answer>";
    return text;
}

bool SaysChecking(const std::wstring& status, int total) {
    const std::wstring of = L" of " + std::to_wstring(total / 1000) + L"," +
                            std::wstring(3 - std::to_wstring(total % 1000).size(), L'0') +
                            std::to_wstring(total % 1000) + L" files\u2026";
    return status.rfind(L"Checking ", 0) == 0 && status.size() > of.size() &&
           status.compare(status.size() - of.size(), of.size(), of) == 0;
}

// The pixels of the hourglass (res/hourglass.bmp) a row's icon shows: its sand, exactly.
// The row is scrolled into sight first; on a busy machine its drawing may take a while.
int HourglassPixels(Target& t, int row) {
    SendMessageA(t.list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    int sand = 0;
    WaitUntil(
        [&] {
            sand = CountPixels(t.RowRect(row, LVIR_ICON), [](int red, int g, int b) {
                return red == 220 && g == 170 && b == 60;
            });
            return sand >= 10;
        },
        2000, 50);
    return sand;
}

// How many of the rows show their type's image (1: every file is an .mp3 and exists).
int RowsChecked(Target& t) {
    CellReader cells(t, 64);
    int answered = 0;
    for (int i = 0; i < t.RowCount(); ++i)
        answered += cells.Image(i) == 1;
    return answered;
}

// Starts the program and opens the slow playlist of `n` entries through the dialog, without
// waiting for its checks.
bool StartSlowOpen(Target& t, const std::string& playlist, int n) {
    if (!Check(!SlowDrive().empty() && n >= 1000 && !playlist.empty(), "a slow drive") ||
        !Check(t.Start(), "program starts"))
        return false;
    t.MakeForeground();
    return Check(t.StartOpen(playlist), "opens through the dialog");
}

}  // namespace

void ChecksInBackgroundScenario() {
    BeginScenario("checks-in-background");
    const std::string playlist = SlowPlaylist();
    const int n = SlowFiles();
    Target t;
    if (!StartSlowOpen(t, playlist, n)) return;

    // Every row at once, most still waiting for their answers.
    Check(t.RowCount() == n, Format("all %d rows listed at once", n), Format("%d", t.RowCount()));
    const std::wstring status = StatusText(t);
    Check(SaysChecking(status, n), "the status bar says how far the checks are", Escape(status));
    const int sand = HourglassPixels(t, n - 1);
    Check(sand >= 10, "the last row shows the hourglass", Format("%d of its pixels", sand));

    // The window works meanwhile: it scrolls, selects and answers at once.
    Check(t.Responsive(500), "answers within half a second during the checks");
    SendMessageA(t.list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(n / 2), FALSE);
    Check(WaitUntil(
              [&] {
                  const auto top = static_cast<int>(SendMessageA(t.list, LVM_GETTOPINDEX, 0, 0));
                  return top > 0 && top <= n / 2;
              },
              1000),
          "scrolls during the checks");
    Click(t.RowPoint(n / 2));
    Check(WaitUntil([&] { return t.SelectedCount() == 1 && t.ButtonEnabled(kCopyButton); }, 1000),
          "selects a row during the checks, and Copy is enabled");
    Check(SaysChecking(StatusText(t), n), "the checks still go on meanwhile",
          Escape(StatusText(t)));

    // The end: the status bar gives the counts at rest, and every row has its answer (one row
    // selected).
    Check(t.Checked(60000) && WaitUntil([&] { return StatusText(t) == SaysAtRest(n, 1); }, 2000),
          "the status bar gives the counts once every row is checked", Escape(StatusText(t)));
    Check(RowsChecked(t) == n, "every row shows its file's type");
    t.Close();
}

void EscapeStopsChecksScenario() {
    BeginScenario("escape-stops-checks");
    const std::string playlist = SlowPlaylist();
    const int n = SlowFiles();
    Target t;
    if (!StartSlowOpen(t, playlist, n)) return;
    Click(t.RowPoint(0));
    Tap(VK_ESCAPE);
    Check(WaitUntil(
              [&] {
                  const std::wstring text = StatusText(t);
                  return text.empty() || text == SaysAtRest(n, 1);
              },
              1000),
          "Escape in the list ends the status's count of the checks", Escape(StatusText(t)));
    Settle(300);  // the rows answered before get their images
    const int answered = RowsChecked(t);
    Check(answered < n, "Escape stops the checks before the end",
          Format("%d of %d rows answered", answered, n));
    const int sand = HourglassPixels(t, n - 1);
    Check(sand >= 10, "a row not checked keeps the hourglass", Format("%d of its pixels", sand));
    Settle(1000);
    Check(RowsChecked(t) == answered, "no answer comes after Escape",
          Format("%d, then %d rows answered", answered, RowsChecked(t)));
    t.Close();
}

void OpenDuringChecksScenario() {
    BeginScenario("open-during-checks");
    const std::string playlist = SlowPlaylist();
    const int n = SlowFiles();
    const std::string few = "C:\\test\\few.m3u";
    CreateDirectoryA("C:\\test\\few", nullptr);
    if (!Check(WriteBytes("C:\\test\\few\\a.mp3", "") &&
                   WriteBytes(few, "few\\a.mp3\r\nfew\\b.ogg\r\n#EXTINF:1,Slow\r\n" + SlowDrive() +
                                       "\\d0000\\0000001.mp3\r\n"),
               "fixture"))
        return;
    Target t;
    if (!StartSlowOpen(t, playlist, n)) return;
    Check(SaysChecking(StatusText(t), n), "its checks go on", Escape(StatusText(t)));
    if (!Check(t.OpenPlaylist(few), "opens another playlist meanwhile")) return;
    const std::vector<Row> want = {{"", "C:few\\a.mp3", 1},
                                   {"", "C:few\\b.ogg", 0},
                                   {"Slow", SlowDrive() + "\\d0000\\0000001.mp3", 1}};
    CheckRows(t, "only the new playlist's rows and answers", want);
    Settle(1000);
    CheckRows(t, "and no answer of the first lands later", want);
    t.Close();
}

}  // namespace e2e

// Opening and copying through the real main window, beside the floor no build can go under,
// measured in the same process: bare list-view insertion with redraw suspended plus one
// GetFileAttributesExA per entry for the load, and a bare SetClipboardData of a block of the
// same size for the copy. Run by bench/run under wine64; the files named by the playlists are
// made by that script (C:\bench\files\dNNNN\NNNNNNN.ext).
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "app/About.h"
#include "app/Author.h"
#include "app/Main.h"
#include "platform/win32_playlist.h"
#include "bench_util.h"
#include "ui/application.h"

namespace {

using sonvista::bench::Figures;
using sonvista::bench::Time;

const char* const kTypes[] = {"mp3", "ogg", "flac", "wav", "m4a"};

struct Entry {
    std::string name, location;
};

std::vector<Entry> MakeEntries(std::size_t n) {
    std::vector<Entry> entries(n);
    char buf[128];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "Artist %05zu - Title of track %07zu", i % 1000, i);
        entries[i].name = buf;
        std::snprintf(buf, sizeof buf, "C:\\bench\\files\\d%04zu\\%07zu.%s", i / 1000, i,
                      kTypes[i % 5]);
        entries[i].location = buf;
    }
    return entries;
}

std::string WritePlaylist(const std::vector<Entry>& entries) {
    const std::string path = "C:\\bench\\list-" + std::to_string(entries.size()) + ".m3u";
    std::ofstream out(path, std::ios::binary);
    out << "#EXTM3U\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out << "#EXTINF:" << 180 + i % 240 << ',' << entries[i].name << "\r\n"
            << entries[i].location << "\r\n";
    return path;
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A plain window holding a plain report list: what any program listing these rows must pay.
class Floor {
  public:
    Floor() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SonvistaBenchFloor";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, wc.lpszClassName, "floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 260, 200, 605, 427, nullptr, nullptr, wc.hInstance, nullptr);
        list_ = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS, 9, 48,
                                575, 297, frame_, nullptr, wc.hInstance, nullptr);
        // Straight to the list's own procedure, as the main window drives its list.
        proc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(list_, GWLP_WNDPROC));
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 200;
        column.pszText = const_cast<char*>("Name");
        Send(LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
        column.cx = 365;
        column.pszText = const_cast<char*>("Location");
        Send(LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    }
    void Hide() { ShowWindow(frame_, SW_HIDE); }
    void Clear() { Send(LVM_DELETEALLITEMS, 0, 0); }

    void Load(const std::vector<Entry>& entries) {
        Send(WM_SETREDRAW, FALSE, 0);
        WIN32_FILE_ATTRIBUTE_DATA data;
        int found = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            found += GetFileAttributesExA(entries[i].location.c_str(), GetFileExInfoStandard,
                                          &data) != 0;
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = static_cast<int>(i);
            item.pszText = const_cast<char*>(entries[i].name.c_str());
            const auto row =
                static_cast<WPARAM>(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
            LVITEMA sub{};
            sub.iSubItem = 1;
            sub.pszText = const_cast<char*>(entries[i].location.c_str());
            Send(LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
        }
        Send(WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list_, nullptr, TRUE);
        if (found != static_cast<int>(entries.size()))
            std::printf("  !! floor found %d of %zu files\n", found, entries.size());
    }

  private:
    HWND frame_ = nullptr;
    HWND list_ = nullptr;
    WNDPROC proc_ = nullptr;

    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) {
        return CallWindowProcW(proc_, list_, msg, wParam, lParam);
    }
};

// The bare clipboard: a block of `size` bytes placed as CF_HDROP.
void BareClipboard(std::size_t size, HWND owner) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        SetClipboardData(CF_HDROP, block);
        CloseClipboard();
    } else {
        GlobalFree(block);
    }
}

double PeakMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<double>(pmc.PeakPagefileUsage) / 1e6;
}

void Line(const char* what, const Figures& f, std::size_t n) {
    std::printf("  %-30s median %9.1f ms  (min %9.1f, max %9.1f)  %6.2f us/entry\n", what,
                f.median * 1e3, f.min * 1e3, f.max * 1e3, f.median * 1e6 / static_cast<double>(n));
}

// The same playlist of non-ASCII names and locations in UTF-8 and in Windows-1252: which
// encoding it is read in must cost little. The locations go through C:\bench\café, which
// bench/run links to the files' folder, so every file is there in both.
void EncodingFigures(std::size_t n, int runs) {
    std::string utf8 = "#EXTM3U\r\n", ansi = "#EXTM3U\r\n";
    char buf[256];
    for (std::size_t i = 0; i < n; ++i) {
        // "Chanson n°… – Éléonore …" and "C:\bench\café\d…\….ext", in UTF-8.
        std::snprintf(buf, sizeof buf,
                      "#EXTINF:%zu,Chanson n\xC2\xB0%07zu - \xC3\x89l\xC3\xA9onore %05zu\r\n"
                      "C:\\bench\\caf\xC3\xA9\\d%04zu\\%07zu.%s\r\n",
                      180 + i % 240, i, i % 1000, i / 1000, i, kTypes[i % 5]);
        const std::string line = buf;
        utf8 += line;
        // The same characters in Windows-1252: each two-byte sequence is one byte there.
        for (std::size_t k = 0; k < line.size(); ++k) {
            const auto c = static_cast<unsigned char>(line[k]);
            if (c == 0xC2 || c == 0xC3) {
                ansi += static_cast<char>((static_cast<unsigned char>(line[k + 1]) & 0x3F) |
                                          (c == 0xC2 ? 0x80 : 0xC0));
                ++k;
            } else {
                ansi += static_cast<char>(c);
            }
        }
    }
    const std::wstring utf8Path = L"C:\\bench\\unicode-utf8.m3u";
    const std::wstring ansiPath = L"C:\\bench\\unicode-ansi.m3u";
    std::ofstream("C:\\bench\\unicode-utf8.m3u", std::ios::binary) << utf8;
    std::ofstream("C:\\bench\\unicode-ansi.m3u", std::ios::binary) << ansi;

    std::vector<double> timesUtf8, timesAnsi;
    for (int r = 0; r < runs; ++r) {
        for (const bool asUtf8 : {true, false}) {
            MainForm->ClearList();
            Pump();
            const double t =
                Time(1, [&] { MainForm->LoadPlaylistFile(asUtf8 ? utf8Path : ansiPath); }).median;
            (asUtf8 ? timesUtf8 : timesAnsi).push_back(t);
            int found = 0;
            for (std::size_t row = 0; row < MainForm->Rows().Count(); ++row)
                found += MainForm->Rows().Image(row) != 0;
            if (found != static_cast<int>(n))
                std::printf("  !! %s: %d of %zu files found (ANSI code page %u)\n",
                            asUtf8 ? "UTF-8" : "ANSI", found, n, GetACP());
            Pump();
        }
    }
    auto figures = [](std::vector<double> t) {
        std::sort(t.begin(), t.end());
        return Figures{t[t.size() / 2], t.front(), t.back()};
    };
    const Figures u = figures(timesUtf8), a = figures(timesAnsi);
    std::printf("\nEncodings: %zu entries, non-ASCII names and locations (%d runs)\n", n, runs);
    Line("open, UTF-8 (found by validity)", u, n);
    Line("open, the same in Windows-1252", a, n);
    std::printf("  ratio UTF-8/ANSI %.2f   target <= 1.20\n", u.median / a.median);
}

void SelectFirst(TMainForm& form, int n) {
    HWND list = form.ListView1.Handle();
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED;
    for (int i = 0; i < n; ++i)
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&state));
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

}  // namespace

int main(int argc, char** argv) {
    using sonvista::ui::Application;
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // figures as they come, through Wine's pipe
    std::vector<std::size_t> sizes;
    int runsWanted = 0;  // --runs N: the same number of runs for every size
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runsWanted = std::atoi(argv[++i]);
        else
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) sizes = {10'000, 100'000, 1'000'000};

    Application.Initialize();
    Application.CreateForm(MainForm);
    Application.CreateForm(Form1);
    Application.CreateForm(Form2);
    MainForm->Show();
    Pump();

    std::printf("Opening playlists through the real main window (every file present, 5 types)\n");
    double time100k = 0, time1m = 0, floor100k = 0, floor1m = 0;
    for (const std::size_t n : sizes) {
        const std::vector<Entry> entries = MakeEntries(n);
        const std::string path = WritePlaylist(entries);
        // Under Wine, emptying a list costs time that grows with the square of its rows (its
        // list view searches an id array linearly for every row it removes): minutes at 1M. So
        // 1M gets one run, and its lists are left full until the process ends.
        const int runs = runsWanted > 0 ? runsWanted : n >= 1'000'000 ? 1 : 5;
        std::vector<double> real, bare, empty;
        auto* floor = new Floor;  // left to the end of the process, see above
        for (int r = 0; r < runs; ++r) {
            const int previous = MainForm->ListView1.Count();
            const double emptying = Time(1, [&] { MainForm->ClearList(); }).median;
            if (previous > 0) empty.push_back(emptying / previous * 1e6);
            Pump();
            const std::wstring widePath(path.begin(), path.end());  // ASCII
            real.push_back(Time(1, [&] { MainForm->LoadPlaylistFile(widePath); }).median);
            if (MainForm->ListView1.Count() != static_cast<int>(n))
                std::printf("  !! %d rows listed, expected %zu\n", MainForm->ListView1.Count(), n);
            Pump();
            floor->Clear();
            Pump();
            bare.push_back(Time(1, [&] { floor->Load(entries); }).median);
            Pump();
        }
        floor->Hide();
        auto figures = [](std::vector<double> t) {
            std::sort(t.begin(), t.end());
            return Figures{t[t.size() / 2], t.front(), t.back()};
        };
        const Figures f = figures(real), b = figures(bare);
        std::printf("%zu entries (%d runs)\n", n, runs);
        Line("open (ToolButton1Click path)", f, n);
        Line("floor (insert + attributes)", b, n);
        std::printf("  ratio open/floor %.2f   target <= 1.20\n", f.median / b.median);
        if (!empty.empty())
            std::printf("  emptying the list before a run: %.2f us per row removed (median)\n",
                        figures(empty).median);
        std::printf("  peak private memory so far: %.0f MB\n", PeakMB());
        if (n == 100'000) {
            time100k = f.median;
            floor100k = b.median;
        }
        if (n == 1'000'000) {
            time1m = f.median;
            floor1m = b.median;
        }
    }
    // Wine's list view itself costs more per row at a million rows; the floor shows how much.
    if (time100k > 0 && time1m > 0)
        std::printf("1M / 100k open time: %.2f   target <= 12   (the floor's own: %.2f)\n",
                    time1m / time100k, floor1m / floor100k);

    for (const std::size_t n : sizes) {
        if (n == 100'000) EncodingFigures(n, runsWanted > 0 ? runsWanted : 5);
    }

    // Copying: the largest playlist loaded above is still in the list.
    std::printf("\nCopying selected rows (gather + block + clipboard)\n");
    const int rows = MainForm->ListView1.Count();
    for (const int n : {1'000, 100'000}) {
        if (n > rows) continue;
        SelectFirst(*MainForm, n);
        const std::vector<Entry> entries = MakeEntries(static_cast<std::size_t>(n));
        // What the copy stages: each location in UTF-16 and a zero unit.
        std::vector<char16_t> staged;
        for (const Entry& e : entries) {
            staged.insert(staged.end(), e.location.begin(), e.location.end());  // ASCII
            staged.push_back(0);
        }
        const std::size_t blockSize = 2 * staged.size() + 25;
        const Figures copy = Time(7, [&] { MainForm->ToolButton3Click(MainForm); });
        const Figures bareCopy = Time(7, [&] { BareClipboard(blockSize, MainForm->Handle()); });
        std::printf("%d rows, block %zu bytes\n", n, blockSize);
        Line("copy (ToolButton3Click)", copy, static_cast<std::size_t>(n));
        Line("floor (SetClipboardData)", bareCopy, static_cast<std::size_t>(n));
        std::printf("  ratio copy/floor %.2f   target <= 1.50\n", copy.median / bareCopy.median);
        // Where the copy's time goes. Any copy must ask the list for each selected row and its
        // location, one message each: that and the bare clipboard are the copy's own floor.
        std::vector<char16_t> buffer;
        const Figures walk = Time(5, [&] {
            int item = -1;
            for (int left = n; left > 0; --left)
                item = MainForm->ListView1.NextSelected(item);
        });
        const Figures read = Time(5, [&] {
            std::size_t at = 0;
            for (int i = 0; i < n; ++i)
                at = MainForm->Rows().CopyText(static_cast<std::size_t>(i), buffer, at) + 1;
        });
        const Figures build = Time(5, [&] {
            GlobalFree(sonvista::win::BuildDropBlock(std::span<const char16_t>(staged)));
        });
        Line("  find the selected rows", walk, static_cast<std::size_t>(n));
        Line("  read their locations", read, static_cast<std::size_t>(n));
        Line("  build the block", build, static_cast<std::size_t>(n));
        const bool all = n == rows;  // a list selected whole needs no search
        const double listFloor = bareCopy.median + read.median + (all ? 0 : walk.median);
        std::printf("  ratio copy/(clipboard + the list's own answers) %.2f\n",
                    copy.median / listFloor);
    }
    std::printf("\npeak private memory of the run: %.0f MB\n", PeakMB());
    // No window teardown: it would empty every list the slow way described above.
    ExitProcess(0);
}

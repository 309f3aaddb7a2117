// Opening, selecting, copying and emptying through the real main window, beside the floors no
// build can go under, measured in the same process: for the load, a bare normal list filled
// with redraw suspended plus one GetFileAttributesExA per entry (what a list holding its own
// rows must pay), and the bare existence tests alone on as many threads as the program uses;
// for the copy, the same file list, built in advance, copied into a block of the system's memory
// and handed to SetClipboardData. Run by bench/run under wine64; the files named by the
// playlists are made by that script (C:\bench\files\dNNNN\NNNNNNN.ext, and for the `file:` URIs
// C:\bench\Artist N\Album M\NN Track.mp3).
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/program.h"
#include "core/dropfiles.h"
#include "platform/clipboard.h"
#include "platform/full_path.h"
#include "bench_util.h"
#include "support/latin1.h"

namespace {

using sonvista::bench::Figures;
using sonvista::bench::InTurn;
using sonvista::bench::kTypes;
using sonvista::bench::Summary;
using sonvista::bench::Time;
using sonvista::support::Widen;

struct Entry {
    std::string name, location;
};

std::vector<Entry> MakeEntries(std::size_t n) {
    std::vector<Entry> entries(n);
    char buf[128];
    for (std::size_t i = 0; i < n; ++i) {
        entries[i].name = sonvista::bench::EntryName(i);
        std::snprintf(buf, sizeof buf, "C:\\bench\\files\\d%04zu\\%07zu.%s", i / 1000, i,
                      kTypes[i % 5]);
        entries[i].location = buf;
    }
    return entries;
}

std::string WritePlaylist(const std::vector<Entry>& entries, const std::string& name) {
    const std::string path = "C:\\bench\\" + name + ".m3u";
    std::ofstream out(path, std::ios::binary);
    out << "#EXTM3U\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out << sonvista::bench::InfoLine(i, entries[i].name) << entries[i].location << "\r\n";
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

// What any program must do at least to put a file list on the clipboard as the copy does: the
// list, its text and the copy effect, each in a block of the system's memory (here copies of
// ones built in advance), handed over.
void BareClipboard(const std::vector<unsigned char>& list, const std::vector<char16_t>& text,
                   HWND owner) {
    static const UINT effectFormat = RegisterClipboardFormatW(L"Preferred DropEffect");
    const DWORD effect = DROPEFFECT_COPY;
    auto block = [](const void* bytes, std::size_t size) {
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
        if (global) {
            std::memcpy(GlobalLock(global), bytes, size);
            GlobalUnlock(global);
        }
        return global;
    };
    const std::pair<UINT, HGLOBAL> blocks[] = {
        {CF_HDROP, block(list.data(), list.size())},
        {CF_UNICODETEXT, block(text.data(), text.size() * sizeof(char16_t))},
        {effectFormat, block(&effect, sizeof effect)},
    };
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        for (const auto& [format, global] : blocks)
            if (global && !SetClipboardData(format, global)) GlobalFree(global);
        CloseClipboard();
    } else {
        for (const auto& [format, global] : blocks)
            if (global) GlobalFree(global);
    }
}

double PeakMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<double>(pmc.PeakPagefileUsage) / 1e6;
}

double WorkingSetMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<double>(pmc.WorkingSetSize) / 1e6;
}

double FileMB(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return static_cast<double>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                               data.nFileSizeLow) /
           1e6;
}

// The existence tests alone: one GetFileAttributesExA per entry, on `workers` threads taking
// the entries in batches, as the program's own runner does.
void ProbeFloor(const std::vector<Entry>& entries, unsigned workers) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data;
        for (;;) {
            const std::size_t from = next.fetch_add(32);
            if (from >= entries.size()) break;
            const std::size_t to = std::min(entries.size(), from + 32);
            for (std::size_t i = from; i < to; ++i)
                GetFileAttributesExA(entries[i].location.c_str(), GetFileExInfoStandard, &data);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
}

// The same tests one after another, as a list holding its own rows tested them.
std::size_t SequentialProbes(const std::vector<Entry>& entries) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::size_t found = 0;
    for (const Entry& e : entries)
        found += GetFileAttributesExA(e.location.c_str(), GetFileExInfoStandard, &data) != 0;
    return found;
}

void Ratio(const char* what, double value, const char* target) {
    std::printf("  %-44s %6.2f   target %s\n", what, value, target);
}

void Line(const char* what, const Figures& f, std::size_t n) {
    std::printf("  %-30s median %9.1f ms  (min %9.1f, max %9.1f)  %6.2f us/entry\n", what,
                f.median * 1e3, f.min * 1e3, f.max * 1e3, f.median * 1e6 / static_cast<double>(n));
}

// An open through the main window whole: the file read and listed, every row checked and given
// its image. The window checks in the background and draws the answers every so often; waited
// for here without those pauses, so that the time is the work's.
void OpenWhole(const std::wstring& path) {
    TheMainWindow->LoadPlaylistFile(path);
    TheMainWindow->FinishChecking();
}

// The time of one open of `path` into the emptied list.
double OpenAfresh(const std::wstring& path) {
    TheMainWindow->ClearList();
    Pump();
    return Time(1, [&] { OpenWhole(path); }).median;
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

    // UTF-8 first, then ANSI, in turn.
    const std::vector<Figures> figures = InTurn(runs, 2, [&](std::size_t k) {
        const bool asUtf8 = k == 0;
        const double t = OpenAfresh(asUtf8 ? utf8Path : ansiPath);
        int found = 0;
        for (std::size_t row = 0; row < TheMainWindow->Rows().Count(); ++row)
            found += TheMainWindow->Rows().Image(row) != 0;
        if (found != static_cast<int>(n))
            std::printf("  !! %s: %d of %zu files found (ANSI code page %u)\n",
                        asUtf8 ? "UTF-8" : "ANSI", found, n, GetACP());
        Pump();
        return t;
    });
    const Figures u = figures[0], a = figures[1];
    std::printf("\nEncodings: %zu entries, non-ASCII names and locations (%d runs)\n", n, runs);
    Line("open, UTF-8 (found by validity)", u, n);
    Line("open, the same in Windows-1252", a, n);
    std::printf("  ratio UTF-8/ANSI %.2f   target <= 1.20\n", u.median / a.median);
}

// The same entries as `file:` URIs and as plain paths: a URI must cost little more. Both name
// C:\bench\Artist N\Album M\NN Track.mp3, which bench/run makes, so every file is there.
void UriFigures(std::size_t n, int runs) {
    const std::string paths = sonvista::bench::MakeNamedPlaylist(n, false);
    const std::string uris = sonvista::bench::MakeNamedPlaylist(n, true);
    const std::wstring pathsPath = L"C:\\bench\\named-paths.m3u";
    const std::wstring urisPath = L"C:\\bench\\named-uris.m3u";
    std::ofstream("C:\\bench\\named-paths.m3u", std::ios::binary) << paths;
    std::ofstream("C:\\bench\\named-uris.m3u", std::ios::binary) << uris;

    // One untimed open first: both name the same files, which the system's caches then hold.
    TheMainWindow->ClearList();
    OpenWhole(pathsPath);
    // Plain paths first, then URIs, in turn.
    std::u16string shown;
    const std::vector<Figures> figures = InTurn(runs, 2, [&](std::size_t k) {
        const bool asUri = k == 1;
        const double t = OpenAfresh(asUri ? urisPath : pathsPath);
        // Every row found, and listed as the path it names.
        const sonvista::PlaylistStore& rows = TheMainWindow->Rows();
        std::size_t found = 0, named = 0;
        for (std::size_t row = 0; row < rows.Count(); ++row) {
            found += rows.Image(row) > 0;
            rows.LocationText(row, shown);
            named += shown == Widen(sonvista::bench::NamedLocation(row, false));
        }
        if (rows.Count() != n || found != n || named != n)
            std::printf("  !! %s: %zu rows, %zu files found, %zu named as the path\n",
                        asUri ? "URIs" : "paths", rows.Count(), found, named);
        Pump();
        return t;
    });
    const Figures p = figures[0], u = figures[1];
    std::printf("\nfile: URIs: %zu entries, every file present (%d runs)\n", n, runs);
    Line("open, plain paths", p, n);
    Line("open, the same as file: URIs", u, n);
    std::printf("  ratio URIs/paths %.2f   target <= 1.1x\n", u.median / p.median);
}

// Text as it stands in XML: the five characters markup takes escaped.
std::string XmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The same entries as an M3U, an XSPF and a WPL playlist: reading XML through XmlLite must cost
// little more. The XSPF names the files as `file:` URIs, as VLC writes them; the WPL as paths,
// as Windows Media Player does. Every file is there.
void FormatFigures(std::size_t n, int runs) {
    const std::vector<Entry> entries = MakeEntries(n);
    const std::wstring m3u = Widen<wchar_t>(WritePlaylist(entries, "formats"));
    std::string xspf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<playlist xmlns=\"http://xspf.org/ns/0/\" version=\"1\">\n"
        "\t<trackList>\n";
    std::string wpl =
        "<?wpl version=\"1.0\"?>\r\n<smil>\r\n\t<head>\r\n"
        "\t\t<title>Bench</title>\r\n\t</head>\r\n\t<body>\r\n\t\t<seq>\r\n";
    for (const Entry& e : entries) {
        std::string uri = "file:///" + e.location;
        std::replace(uri.begin(), uri.end(), '\\', '/');
        xspf += "\t\t<track>\n\t\t\t<location>" + XmlText(uri) + "</location>\n\t\t\t<title>" +
                XmlText(e.name) + "</title>\n\t\t</track>\n";
        wpl += "\t\t\t<media src=\"" + XmlText(e.location) + "\" trackTitle=\"" + XmlText(e.name) +
               "\"/>\r\n";
    }
    xspf += "\t</trackList>\n</playlist>\n";
    wpl += "\t\t</seq>\r\n\t</body>\r\n</smil>\r\n";
    std::ofstream("C:\\bench\\formats.xspf", std::ios::binary) << xspf;
    std::ofstream("C:\\bench\\formats.wpl", std::ios::binary) << wpl;
    const std::wstring paths[] = {m3u, L"C:\\bench\\formats.xspf", L"C:\\bench\\formats.wpl"};
    const char* names[] = {"M3U", "XSPF", "WPL"};

    // One untimed open first: all three name the same files, which the system's caches then
    // hold. Then M3U, XSPF and WPL in turn.
    TheMainWindow->ClearList();
    OpenWhole(m3u);
    std::u16string shown;
    const std::vector<Figures> figures = InTurn(runs, 3, [&](std::size_t k) {
        const double t = OpenAfresh(paths[k]);
        const sonvista::PlaylistStore& rows = TheMainWindow->Rows();
        std::size_t found = 0, named = 0;
        for (std::size_t row = 0; row < rows.Count(); ++row) {
            found += rows.Image(row) > 0;
            rows.LocationText(row, shown);
            named += shown == Widen(entries[row].location);
        }
        if (rows.Count() != n || found != n || named != n)
            std::printf("  !! %s: %zu rows, %zu files found, %zu named as the path\n", names[k],
                        rows.Count(), found, named);
        Pump();
        return t;
    });
    std::printf("\nFormats: %zu entries, every file present (%d runs)\n", n, runs);
    Line("open, M3U", figures[0], n);
    Line("open, as XSPF (file: URIs)", figures[1], n);
    Line("open, as WPL", figures[2], n);
    std::printf("  ratio XSPF/M3U %.2f   target <= 1.30\n", figures[1].median / figures[0].median);
    std::printf("  ratio WPL/M3U %.2f   target <= 1.30\n", figures[2].median / figures[0].median);
}

// Opening a few entries while the checks of a large list still go on: they stop first.
void CancelFigures(const std::string& large, std::size_t n, const std::string& small) {
    std::vector<double> reopen, escape;
    for (int r = 0; r < 3; ++r) {
        TheMainWindow->ClearList();
        TheMainWindow->LoadPlaylistFile(Widen<wchar_t>(large));
        if (!TheMainWindow->Checking()) std::printf("  !! the checks were over at once\n");
        reopen.push_back(Time(1, [&] {
                             TheMainWindow->ClearList();
                             OpenWhole(Widen<wchar_t>(small));
                         }).median);
        TheMainWindow->ClearList();
        TheMainWindow->LoadPlaylistFile(Widen<wchar_t>(large));
        escape.push_back(Time(1, [&] {
                             WORD key = VK_ESCAPE;
                             TheMainWindow->OnListKeyDown(key);
                         }).median);
        TheMainWindow->FinishChecking();
    }
    std::printf("\nStopping the checks of %zu entries just after the file is read (3 runs)\n", n);
    Line("opening 10 entries (target <= 100 ms)", Summary(reopen), n);
    Line("Escape (target <= 100 ms)", Summary(escape), n);
}

// On a drive where every existence test waits `delayMs`, as a share's round trip does: how soon the
// rows are listed, how long the window takes at most to handle what it is sent meanwhile (a
// posted LVM_ENSUREVISIBLE, until the list has scrolled), and when the last answer is in, with
// the window's own timer and message loop.
void SlowDriveFigures(const std::string& drive, double delayMs, std::size_t n, bool albums) {
    std::vector<Entry> entries(n);
    char buf[128];
    for (std::size_t i = 0; i < n; ++i) {
        entries[i].name = sonvista::bench::EntryName(i);
        if (albums)
            std::snprintf(buf, sizeof buf, "%s\\albums\\a%02zu\\%03zu.mp3", drive.c_str(), i / 100,
                          i % 100);
        else
            std::snprintf(buf, sizeof buf, "%s\\files\\d%04zu\\%07zu.%s", drive.c_str(), i / 1000,
                          i, kTypes[i % 5]);
        entries[i].location = buf;
    }
    const std::wstring path = Widen<wchar_t>(WritePlaylist(entries, "list-slow"));
    HWND list = TheMainWindow->List.Handle();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    auto now = [&] {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
    };
    std::vector<double> listed, longest, scrolled, lastAnswer, lastImage;
    unsigned peak = 0;
    for (int r = 0; r < 3; ++r) {
        TheMainWindow->ClearList();
        Pump();
        const double began = now();
        TheMainWindow->LoadPlaylistFile(path);
        listed.push_back(now() - began);
        if (TheMainWindow->List.Count() != static_cast<int>(n))
            std::printf("  !! %d rows listed\n", TheMainWindow->List.Count());
        double handling = 0, scroll = 0;
        // What is queued, each message timed while the window handles it.
        auto dispatch = [&] {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                const double t = now();
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                handling = std::max(handling, now() - t);
            }
        };
        // The answers are all in before the last images are: the window asks the shell for
        // each new type's icon, which on this drive waits too.
        double answered = 0;
        auto noteAnswers = [&] {
            if (answered == 0 && TheMainWindow->RowsChecked() >= n) answered = now() - began;
        };
        int row = 0;
        while (TheMainWindow->Checking()) {
            row = (row + 997) % static_cast<int>(n);
            const double posted = now();
            PostMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
            for (;;) {
                dispatch();
                const auto top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
                const auto page = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
                if (row >= top && row <= top + page) break;
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            }
            scroll = std::max(scroll, now() - posted);
            // Between two scrolls the window waits for its own timer, as it would for a user.
            const double until = now() + 0.02;
            while (TheMainWindow->Checking() && now() < until) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
                dispatch();
                noteAnswers();
            }
        }
        noteAnswers();
        lastAnswer.push_back(answered > 0 ? answered : now() - began);
        lastImage.push_back(now() - began);
        longest.push_back(handling);
        scrolled.push_back(scroll);
        peak = std::max(peak, TheMainWindow->Probes.PeakWorkers());
        std::size_t found = 0;
        for (std::size_t i = 0; i < TheMainWindow->Rows().Count(); ++i)
            found += TheMainWindow->Rows().Exists(i);
        if (found != n) std::printf("  !! %zu of %zu files found\n", found, n);
    }
    const double ideal = static_cast<double>(n) * delayMs / 1e3 / 64;
    std::printf(
        "A drive whose existence tests each wait %.1f ms: %zu entries in %zu folders, %s "
        "(3 runs, up to %u workers)\n",
        delayMs, n, albums ? n / 100 : (n + 999) / 1000,
        albums ? "folders listed" : "one test per file", peak);
    Line("every row listed (target <= 300 ms)", Summary(listed), n);
    Line("longest message handled (<= 100 ms)", Summary(longest), n);
    Line("a posted scroll, until done (<= 100)", Summary(scrolled), n);
    Line("last answer in", Summary(lastAnswer), n);
    Line("last image shown (the icons asked too)", Summary(lastImage), n);
    if (albums)
        std::printf("  %-44s %6.0f ms   target <= 500 ms\n", "last answer in, median",
                    Summary(lastAnswer).median * 1e3);
    else
        std::printf("  %-44s %6.0f ms   target <= %.0f ms (1.5 x entries x delay / 64)\n",
                    "last answer in, median", Summary(lastAnswer).median * 1e3, 1.5 * ideal * 1e3);
}

// Answers from one listing per folder beside the single tests alone, on the files bench/run
// makes: 100k entries in 1,000 folders of 100 (C:\\bench\\albums\\aNNNN\\NN.mp3), 100k entries in
// 100k folders of one (C:\\bench\\singles\\sNNNNNN\\1.mp3), and 10 entries of a folder of
// 200k files (C:\\bench\\huge\\NNNNNN.mp3).
void ListingFigures(int runs) {
    enum class Kind { Albums, Singles, Huge };
    const struct {
        Kind kind;
        const char* what;
        std::size_t n;
        const char* target;  // of the listed open beside the single tests alone
    } layouts[] = {
        {Kind::Albums, "100k entries in 1,000 folders", 100'000, "(for comparison)"},
        {Kind::Singles, "100k entries in 100k folders", 100'000, "<= 1.05"},
        {Kind::Huge, "10 entries of a 200k-file folder", 10, "<= 1.10"},
    };
    std::printf("\nOne listing per folder beside one test per file (%d runs)\n", runs);
    for (const auto& layout : layouts) {
        std::vector<Entry> entries(layout.n);
        char buf[128];
        for (std::size_t i = 0; i < layout.n; ++i) {
            entries[i].name = sonvista::bench::EntryName(i);
            switch (layout.kind) {
                case Kind::Albums:
                    std::snprintf(buf, sizeof buf, "C:\\bench\\albums\\a%04zu\\%02zu.mp3", i / 100,
                                  i % 100);
                    break;
                case Kind::Singles:
                    std::snprintf(buf, sizeof buf, "C:\\bench\\singles\\s%06zu\\1.mp3", i);
                    break;
                case Kind::Huge:
                    std::snprintf(buf, sizeof buf, "C:\\bench\\huge\\%06zu.mp3", i * 19'997);
                    break;
            }
            entries[i].location = buf;
        }
        const std::wstring path = Widen<wchar_t>(
            WritePlaylist(entries, "listing-" + std::to_string(static_cast<int>(layout.kind))));
        const unsigned workers = TheMainWindow->Probes.Workers();
        ProbeFloor(entries, workers);  // the system's caches warm for all
        std::vector<double> listed, single, probes;
        for (int r = 0; r < runs; ++r) {
            TheMainWindow->FileChecker.ListsFolders = true;
            listed.push_back(OpenAfresh(path));
            std::size_t found = 0;
            for (std::size_t i = 0; i < TheMainWindow->Rows().Count(); ++i)
                found += TheMainWindow->Rows().Exists(i);
            if (found != layout.n) std::printf("  !! %zu of %zu files found\n", found, layout.n);
            TheMainWindow->FileChecker.ListsFolders = false;
            single.push_back(OpenAfresh(path));
            probes.push_back(Time(1, [&] { ProbeFloor(entries, workers); }).median);
        }
        TheMainWindow->FileChecker.ListsFolders = true;
        const Figures l = Summary(listed), one = Summary(single), p = Summary(probes);
        std::printf("%s\n", layout.what);
        Line("open, folders listed", l, layout.n);
        Line("open, one test per file", one, layout.n);
        Line("probe floor (parallel attr.)", p, layout.n);
        Ratio("ratio listed/probe floor", l.median / p.median,
              layout.kind == Kind::Albums ? "<= 0.40" : "(for comparison)");
        Ratio("ratio listed/one test per file", l.median / one.median, layout.target);
    }
}

void SelectFirst(MainWindow& form, int n) {
    HWND list = form.List.Handle();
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

// What the list asks of and tells its parent while a bulk selection runs: how many
// notifications of each kind, and the time the main window spends handling them.
class NotifyTally {
  public:
    explicit NotifyTally(HWND window) : window_(window) {
        SetWindowSubclass(window_, Count, 1, reinterpret_cast<DWORD_PTR>(this));
        ThreadTimes(user_, kernel_);
    }
    ~NotifyTally() { RemoveWindowSubclass(window_, Count, 1); }
    NotifyTally(const NotifyTally&) = delete;
    NotifyTally& operator=(const NotifyTally&) = delete;

    // Also the thread's processor time meanwhile, in the program and in the system (where
    // calls to the Wine server show), which the machine's other load does not stretch.
    void Print() const {
        double user = 0, kernel = 0;
        ThreadTimes(user, kernel);
        std::printf(
            "    notifications: %d item changed, %d range changed, %d item changing, %d "
            "text or image, %d other; %.1f ms handling them\n"
            "    processor time of the thread: %.1f ms user, %.1f ms system\n",
            changed_, ranges_, changing_, data_, other_, seconds_ * 1e3, (user - user_) * 1e3,
            (kernel - kernel_) * 1e3);
    }

  private:
    static LRESULT CALLBACK Count(HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self) {
        if (msg != WM_NOTIFY) return DefSubclassProc(h, msg, w, l);
        auto& t = *reinterpret_cast<NotifyTally*>(self);
        switch (reinterpret_cast<const NMHDR*>(l)->code) {
            case LVN_ITEMCHANGED:
                ++t.changed_;
                break;
            case LVN_ODSTATECHANGED:
                ++t.ranges_;
                break;
            case LVN_ITEMCHANGING:
                ++t.changing_;
                break;
            case LVN_GETDISPINFOA:
            case LVN_GETDISPINFOW:
                ++t.data_;
                break;
            default:
                ++t.other_;
                break;
        }
        LARGE_INTEGER a, b, f;
        QueryPerformanceCounter(&a);
        const LRESULT r = DefSubclassProc(h, msg, w, l);
        QueryPerformanceCounter(&b);
        QueryPerformanceFrequency(&f);
        t.seconds_ +=
            static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
        return r;
    }

    static void ThreadTimes(double& user, double& kernel) {
        FILETIME created, exited, k, u;
        GetThreadTimes(GetCurrentThread(), &created, &exited, &k, &u);
        auto seconds = [](const FILETIME& t) {
            return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                       t.dwLowDateTime) /
                   1e7;
        };
        user = seconds(u);
        kernel = seconds(k);
    }

    HWND window_;
    double user_ = 0, kernel_ = 0;
    int changed_ = 0, ranges_ = 0, changing_ = 0, data_ = 0, other_ = 0;
    double seconds_ = 0;
};

// Control+A as the list gets it: Control goes down, then A, then both come up.
void ControlA(MainWindow& form) {
    WORD key = VK_CONTROL;
    form.OnListKeyDown(key);
    key = 'A';
    form.OnListKeyDown(key);
    key = VK_CONTROL;
    form.OnListKeyUp(key);
    UpdateWindow(form.List.Handle());
}

// A click on row 0, then Shift+click on row `last`, through the list's own window procedure
// (its subclass included), as the mouse gives them.
void ShiftClickRange(MainWindow& form, int last, Figures* timed) {
    HWND list = form.List.Handle();
    auto clickRow = [&](int row, WPARAM keys) {
        SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        RECT r{};
        r.left = LVIR_LABEL;
        SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
        SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        SendMessageA(list, WM_LBUTTONUP, keys, at);
        UpdateWindow(list);
    };
    clickRow(0, 0);
    Pump();
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(last), FALSE);
    UpdateWindow(list);
    NotifyTally tally(form.Handle());
    *timed = Time(1, [&] { clickRow(last, MK_SHIFT); });
    Pump();
    tally.Print();
}

// Copies the selected rows with the Copy command beside a bare SetClipboardData of the same
// three blocks, built in advance.
void CompareCopy(const char* what, std::size_t firstN) {
    // Where the copy's own time goes: staging the selected files from the store, as the
    // command stages them, and building the block from them.
    std::vector<char16_t> stagedBytes;
    std::vector<char16_t> stagedText;
    sonvista::win::SystemPathResolver paths;
    const Figures stage = Time(5, [&] {
        const sonvista::StagedCopy staged = sonvista::StageSelection(
            TheMainWindow->Rows(), TheMainWindow->List.Selection(), paths, stagedBytes, stagedText);
        stagedBytes.resize(staged.files);
        stagedText.resize(staged.text);
    });
    const Figures build = Time(5, [&] {
        GlobalFree(sonvista::win::BuildDropBlock(std::span<const char16_t>(stagedBytes)));
    });
    const std::size_t blockSize = *sonvista::DropBlockSize(stagedBytes.size());
    std::vector<unsigned char> list(blockSize);
    sonvista::WriteDropBlock(stagedBytes, list);
    std::vector<char16_t> text = stagedText;
    text.push_back(u'\0');
    const Figures copy = Time(7, [&] { TheMainWindow->OnCopy(); });
    const Figures bare = Time(7, [&] { BareClipboard(list, text, TheMainWindow->Handle()); });
    std::printf("%s: %zu rows, block %zu bytes\n", what, firstN, blockSize);
    Line("copy (OnCopy)", copy, firstN);
    Line("floor (SetClipboardData, 3 blocks)", bare, firstN);
    Line("  staging the locations", stage, firstN);
    Line("  building the block", build, firstN);
    Ratio("ratio copy/floor", copy.median / bare.median, "<= 1.20 (was <= 1.50)");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // figures as they come, through Wine's pipe
    std::vector<std::size_t> sizes;
    int runsWanted = 0;  // --runs N: the same number of runs for every size
    // --slow D: MS: the drive D: takes MS milliseconds to answer whether a file exists, and
    // holds D:\files\dNNNN\NNNNNNN.ext for the first 5000 entries.
    std::string slowDrive;
    double slowMs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runsWanted = std::atoi(argv[++i]);
        else if (std::string(argv[i]) == "--slow" && i + 2 < argc)
            slowDrive = argv[++i], slowMs = std::atof(argv[++i]);
        else
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) sizes = {10'000, 100'000, 1'000'000};

    CreateProgramWindows();
    TheMainWindow->Show();
    Pump();
    // With --slow, only the slow drive's figures: that run has every file call go through the
    // slow drive's library.
    if (!slowDrive.empty()) {
        TheMainWindow->FileChecker.ListsFolders = false;
        SlowDriveFigures(slowDrive, slowMs, 5000, false);
        TheMainWindow->FileChecker.ListsFolders = true;
        std::printf("\n");
        SlowDriveFigures(slowDrive, slowMs, 5000, true);
        ExitProcess(0);
    }
    const unsigned workers = TheMainWindow->Probes.Workers();

    std::printf(
        "Opening playlists through the real main window (every file present, 5 types; "
        "%u existence-test threads)\n",
        workers);
    double time100k = 0, time1m = 0, floor100k = 0, floor1m = 0;
    std::vector<Entry> largest;
    for (const std::size_t n : sizes) {
        const std::vector<Entry> entries = MakeEntries(n);
        const std::string path = WritePlaylist(entries, "list-" + std::to_string(n));
        // A normal list empties itself under Wine in time that grows with the square of its
        // rows (minutes at 1M), so the floor's 1M list gets one run and is left full until the
        // process ends.
        const int runs = runsWanted > 0 ? runsWanted : n >= 1'000'000 ? 1 : 5;
        std::vector<double> real, bare, probes, empty, growth;
        auto* floor = new Floor;  // left to the end of the process, see above
        // One untimed pass first: the system's caches then hold the files' entries for the
        // open as they do for the floors after it.
        ProbeFloor(entries, workers);
        for (int r = 0; r < runs; ++r) {
            empty.push_back(Time(1, [&] { TheMainWindow->ClearList(); }).median);
            Pump();
            probes.push_back(Time(1, [&] { ProbeFloor(entries, workers); }).median);
            Pump();
            const double before = WorkingSetMB();
            const std::wstring widePath = Widen<wchar_t>(path);
            real.push_back(Time(1, [&] { OpenWhole(widePath); }).median);
            growth.push_back(WorkingSetMB() - before);
            if (TheMainWindow->List.Count() != static_cast<int>(n))
                std::printf("  !! %d rows listed, expected %zu\n", TheMainWindow->List.Count(), n);
            Pump();
            floor->Clear();
            Pump();
            bare.push_back(Time(1, [&] { floor->Load(entries); }).median);
            Pump();
        }
        floor->Hide();
        const Figures f = Summary(real), b = Summary(bare), p = Summary(probes);
        const double fileMB = FileMB(path);
        std::printf("%zu entries (%d runs), playlist %.1f MB\n", n, runs, fileMB);
        Line("open (the Open command's path)", f, n);
        Line("list-view floor (insert + attr.)", b, n);
        Line("probe floor (parallel attr.)", p, n);
        Ratio("ratio open/list-view floor", f.median / b.median, "<= 0.60 (was <= 1.20)");
        Ratio("ratio open/probe floor", f.median / p.median, "<= 1.15");
        Line("emptying the list before a run", Summary(empty), n);
        const double grown = Summary(growth).median;
        std::printf(
            "  working set grown by the open: %.1f MB = %.2f x the playlist   target "
            "<= 1.25\n",
            grown, grown / fileMB);
        std::printf("  peak private memory so far: %.0f MB\n", PeakMB());
        if (n == 100'000) {
            time100k = f.median;
            floor100k = b.median;
            // Every row of a 100k list, selected by Control+A.
            ControlA(*TheMainWindow);
            CompareCopy("Copying all rows of the 100k list", n);
        }
        if (n == 1'000'000) {
            time1m = f.median;
            floor1m = b.median;
        }
        largest = entries;
    }
    if (time100k > 0 && time1m > 0)
        std::printf(
            "1M / 100k open time: %.2f   target <= 10.5   (the list-view floor's own: "
            "%.2f)\n",
            time1m / time100k, floor1m / floor100k);

    // Selecting and copying in the largest list, which is still loaded.
    const int rows = TheMainWindow->List.Count();
    std::printf("\nSelecting and copying in the list of %d rows\n", rows);
    Figures all;
    {
        NotifyTally tally(TheMainWindow->Handle());
        all = Time(1, [&] { ControlA(*TheMainWindow); });
        Line("Control+A (target <= 1000 ms)", all, static_cast<std::size_t>(rows));
        tally.Print();
    }
    if (TheMainWindow->List.SelectedCount() != rows)
        std::printf("  !! %d rows selected\n", TheMainWindow->List.SelectedCount());
    if (rows > 100'000) {
        Figures shift;
        ShiftClickRange(*TheMainWindow, 99'999, &shift);
        Line("Shift+click over 100k rows (<= 300)", shift, 100'000);
        if (TheMainWindow->List.SelectedCount() != 100'000)
            std::printf("  !! %d rows selected\n", TheMainWindow->List.SelectedCount());
    }
    for (const int n : {1'000, 100'000}) {
        if (n >= rows) continue;
        SelectFirst(*TheMainWindow, n);
        char what[64];
        std::snprintf(what, sizeof what, "Copying the first %d rows of %d", n, rows);
        CompareCopy(what, static_cast<std::size_t>(n));
    }

    // Another playlist after the largest: the list and the store are emptied first.
    std::vector<Entry> few = MakeEntries(10);
    const std::string small = WritePlaylist(few, "list-small");
    const Figures reopen = Time(1, [&] {
        TheMainWindow->ClearList();
        OpenWhole(Widen<wchar_t>(small));
    });
    Line("opening 10 entries after them (<= 200)", reopen, static_cast<std::size_t>(rows));

    // 10k entries in a folder that does not exist, under a parent of 1000 folders: Wine looks
    // through the parent at every failed lookup.
    std::vector<Entry> missing(10'000);
    for (std::size_t i = 0; i < missing.size(); ++i) {
        missing[i].name = "Missing " + std::to_string(i);
        missing[i].location = "C:\\bench\\files\\nope\\" + std::to_string(i) + ".mp3";
    }
    const std::string nope = WritePlaylist(missing, "list-missing-folder");
    std::vector<double> missingOpen;
    for (int r = 0; r < 5; ++r) {
        TheMainWindow->ClearList();
        missingOpen.push_back(Time(1, [&] { OpenWhole(Widen<wchar_t>(nope)); }).median);
    }
    std::printf("\n10k entries under one missing folder\n");
    Line("open (target <= 100 ms)", Summary(missingOpen), missing.size());
    Line("one test per entry, one thread", Time(1, [&] { SequentialProbes(missing); }),
         missing.size());

    if (largest.size() >= 100'000)
        CancelFigures("C:\\bench\\list-" + std::to_string(largest.size()) + ".m3u", largest.size(),
                      small);

    // After the largest list's figures: these load lists of their own.
    for (const std::size_t n : sizes) {
        if (n != 100'000) continue;
        EncodingFigures(n, runsWanted > 0 ? runsWanted : 5);
        UriFigures(n, runsWanted > 0 ? runsWanted : 5);
        FormatFigures(n, runsWanted > 0 ? runsWanted : 5);
        ListingFigures(runsWanted > 0 ? runsWanted : 5);
    }

    // Closing: the window and its list are destroyed with the largest playlist loaded.
    TheMainWindow->ClearList();
    OpenWhole(Widen<wchar_t>(WritePlaylist(largest, "list-" + std::to_string(largest.size()))));
    const Figures close = Time(1, [&] { TheMainWindow->DestroyHandle(); });
    Line("closing the window after them (<= 200)", close, largest.size());

    std::printf("\npeak private memory of the run: %.0f MB\n", PeakMB());
    // No further teardown: the floor's normal lists would empty themselves the slow way.
    ExitProcess(0);
}

// Resource use over many rounds: the same playlist opened again and again through the open
// dialog, and its rows copied each time. After a few rounds of warm-up the program's kernel
// handles, GDI objects, USER objects and private memory must stay where they are.
//
// Wine 8 leaves the usual counters as stubs: GetProcessHandleCount and GetGuiResources give 0
// and GetProcessMemoryInfo leaves PrivateUsage at 0 (its WorkingSetSize is real). A running
// GUI program always holds some of each, so where a counter gives 0 the figure comes from
// elsewhere:
//   handles  the system's handle list (NtQuerySystemInformation), entries of the program;
//   GDI      in-use entries of the program's GDI handle table (the PEB's GdiSharedHandleTable),
//            trusted only after sixteen brushes of the driver's own show up in its own table;
//            Wine keeps an icon's bitmaps there too, so a leaked icon shows as well;
//   USER     the program's windows, shown or hidden, children and message-only ones
//            (menus, cursors and icons are not seen);
//   memory   committed private pages, added up with VirtualQueryEx.
// Wine's open dialog opens its ComDlg32\LastVisitedMRU registry key on every use and never
// closes it; the program's count leaves out keys under ComDlg32 and the output reports them.
#include "harness.h"
#include "scenarios.h"

#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace e2e {

namespace {

void Note(const std::string& text) {
    std::printf("     %s\n", text.c_str());
    std::fflush(stdout);
}

template <typename Fn>
Fn NtFunction(const char* name) {
    const FARPROC p = GetProcAddress(GetModuleHandleA("ntdll.dll"), name);
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

using QueryFn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);                // system
using QueryHandleFn = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);  // process, object

// ---- Kernel handles ----------------------------------------------------------------------

// One entry of the system's handle list (information class 16).
struct SystemHandle {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    void* object;
    ULONG access;
};

// The values of the handles the process holds; false when the list cannot be read.
bool HandleValues(DWORD pid, std::vector<USHORT>& values) {
    static const auto query = NtFunction<QueryFn>("NtQuerySystemInformation");
    if (!query) return false;
    const LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<unsigned char> buf(1 << 18);
    LONG status = kLengthMismatch;
    for (int tries = 0; tries < 8 && status == kLengthMismatch; ++tries) {
        ULONG needed = 0;
        status = query(16, buf.data(), static_cast<ULONG>(buf.size()), &needed);
        if (status == kLengthMismatch) buf.resize(buf.size() * 2 + needed);
    }
    if (status != 0) return false;
    ULONG count = 0;
    std::memcpy(&count, buf.data(), sizeof count);
    const size_t first = alignof(SystemHandle);  // the entries follow the count, aligned
    if (first + size_t{count} * sizeof(SystemHandle) > buf.size()) return false;
    values.clear();
    for (ULONG i = 0; i < count; ++i) {
        SystemHandle h;
        std::memcpy(&h, buf.data() + first + i * sizeof h, sizeof h);
        if (h.ownerPid == pid) values.push_back(h.value);
    }
    return true;
}

std::string ObjectText(HANDLE h, ULONG infoClass) {
    static const auto query = NtFunction<QueryHandleFn>("NtQueryObject");
    std::vector<unsigned char> buf(4096);
    if (!query || query(h, infoClass, buf.data(), static_cast<ULONG>(buf.size()), nullptr) != 0) {
        return "";
    }
    UNICODE_STRING u;
    std::memcpy(&u, buf.data(), sizeof u);
    std::string out;
    for (USHORT i = 0; u.Buffer && i < u.Length / 2; ++i)
        out += u.Buffer[i] < 0x80 ? static_cast<char>(u.Buffer[i]) : '?';
    return out;
}

// Whether one of the process's handles is a registry key of the open dialog's own.
bool IsDialogKey(HANDLE process, USHORT value) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)),
                         GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    const bool key = ObjectText(copy, 2 /* type */) == "Key" &&
                     ObjectText(copy, 1 /* name */).find("\\ComDlg32\\") != std::string::npos;
    CloseHandle(copy);
    return key;
}

// ---- GDI objects -------------------------------------------------------------------------

// One entry of a process's GDI handle table.
struct GdiEntry {
    std::uint64_t object;
    std::uint16_t ownerPid;
    std::uint16_t count;
    std::uint16_t unique;
    std::uint8_t type;  // 0 in a free entry
    std::uint8_t flags;
    std::uint64_t user;
};
static_assert(sizeof(GdiEntry) == 24);

// The in-use entries of the process's GDI handle table; -1 when it cannot be read.
long GdiTableCount(HANDLE process) {
    static const auto query = NtFunction<QueryHandleFn>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic{};
    if (!query || query(process, 0 /* basic */, &basic, sizeof basic, nullptr) != 0) return -1;
    const size_t tableField = sizeof(void*) == 8 ? 0xF8 : 0x94;  // PEB.GdiSharedHandleTable
    const void* table = nullptr;
    SIZE_T done = 0;
    if (!ReadProcessMemory(process,
                           reinterpret_cast<const char*>(basic.PebBaseAddress) + tableField, &table,
                           sizeof table, &done) ||
        !table) {
        return -1;
    }
    std::vector<GdiEntry> entries(0x10000);
    const SIZE_T size = entries.size() * sizeof(GdiEntry);
    if (!ReadProcessMemory(process, table, entries.data(), size, &done) || done != size) return -1;
    long used = 0;
    for (const GdiEntry& e : entries) {
        if (e.type != 0) ++used;
    }
    return used;
}

// Sixteen brushes of the driver's own must show up in its own table and go again. (The note
// also shows what an icon adds.)
bool GdiTableFollowsObjects() {
    HANDLE self = GetCurrentProcess();
    const HICON shared = LoadIcon(nullptr, IDI_APPLICATION);  // loaded once, kept for good
    const long before = GdiTableCount(self);
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 16; ++i)
        brushes.push_back(CreateSolidBrush(RGB(i, 2 * i, 3 * i)));
    const long withBrushes = GdiTableCount(self);
    HICON icon = CopyIcon(shared);
    const long withIcon = GdiTableCount(self);
    DestroyIcon(icon);
    for (HBRUSH b : brushes)
        DeleteObject(b);
    const long after = GdiTableCount(self);
    Note(
        Format("the driver's own GDI table: %ld entries, %ld with 16 brushes, %ld with an icon "
               "too, %ld after",
               before, withBrushes, withIcon, after));
    return before >= 0 && withBrushes == before + 16 && after == before;
}

// ---- Windows -----------------------------------------------------------------------------

struct WindowCounter {
    DWORD pid;
    long count;
};

BOOL CALLBACK CountChild(HWND, LPARAM lp) {
    ++reinterpret_cast<WindowCounter*>(lp)->count;
    return TRUE;
}

BOOL CALLBACK CountTop(HWND w, LPARAM lp) {
    auto* c = reinterpret_cast<WindowCounter*>(lp);
    DWORD p = 0;
    GetWindowThreadProcessId(w, &p);
    if (p == c->pid) {
        ++c->count;
        EnumChildWindows(w, CountChild, lp);
    }
    return TRUE;
}

long WindowCount(DWORD pid) {
    WindowCounter c{pid, 0};
    EnumWindows(CountTop, reinterpret_cast<LPARAM>(&c));
    for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
         w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr)) {
        DWORD p = 0;
        GetWindowThreadProcessId(w, &p);
        if (p == pid) ++c.count;
    }
    return c.count;
}

// ---- Memory ------------------------------------------------------------------------------

SIZE_T CommittedPrivate(HANDLE process) {
    SIZE_T total = 0;
    const char* at = nullptr;
    MEMORY_BASIC_INFORMATION mbi{};
    while (VirtualQueryEx(process, at, &mbi, sizeof mbi) == sizeof mbi) {
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) total += mbi.RegionSize;
        const char* next = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

// ---- All of it ---------------------------------------------------------------------------

struct Usage {
    // The counters as the system offers them; 0 where they are not implemented.
    DWORD handleCount = 0;
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
    SIZE_T privateUsage = 0;
    SIZE_T workingSet = 0;
    // Seen from outside.
    long listedHandles = -1;
    long dialogKeys = 0;
    long gdiTable = -1;
    long windows = 0;
    SIZE_T committed = 0;
};

Usage Measure(Target& t) {
    t.Responsive();
    Settle(200);
    Usage u;
    if (!GetProcessHandleCount(t.process, &u.handleCount)) u.handleCount = 0;
    u.gdiObjects = GetGuiResources(t.process, GR_GDIOBJECTS);
    u.userObjects = GetGuiResources(t.process, GR_USEROBJECTS);
    const MemoryUse memory = MemoryOf(t.process);
    u.privateUsage = memory.privateUsage;
    u.workingSet = memory.workingSet;
    std::vector<USHORT> values;
    if (HandleValues(t.pid, values)) {
        u.listedHandles = static_cast<long>(values.size());
        for (USHORT v : values)
            u.dialogKeys += IsDialogKey(t.process, v) ? 1 : 0;
    }
    u.gdiTable = GdiTableCount(t.process);
    u.windows = WindowCount(t.pid);
    u.committed = CommittedPrivate(t.process);
    return u;
}

std::string Describe(const Usage& u) {
    return Format(
        "GetProcessHandleCount %lu, listed handles %ld (%ld dialog keys); "
        "GetGuiResources GDI %lu USER %lu, GDI table %ld, windows %ld; "
        "PrivateUsage %zu KiB, working set %zu KiB, committed private %zu KiB",
        u.handleCount, u.listedHandles, u.dialogKeys, u.gdiObjects, u.userObjects, u.gdiTable,
        u.windows, size_t{u.privateUsage / 1024}, size_t{u.workingSet / 1024},
        size_t{u.committed / 1024});
}

// One figure of a resource, after the warm-up and at the end.
struct Figure {
    const char* source;
    double before;
    double after;
    bool valid = true;
};

// A counter that gives 0 both times is taken as not implemented, and the figure seen from
// outside stands in for it.
void CheckFlat(const char* what, const Figure& counter, const Figure& seen, double slack,
               const char* unit = "") {
    Figure used = counter;
    if (counter.before == 0 && counter.after == 0) {
        if (!seen.valid) {
            Note(Format("%s: %s gives 0 here and nothing else can count them; not checked", what,
                        counter.source));
            return;
        }
        Note(Format("%s: %s gives 0 here (not implemented); counting %s instead", what,
                    counter.source, seen.source));
        used = seen;
    }
    Check(used.after - used.before <= slack,
          Format("%s stay flat (%s, slack %g%s)", what, used.source, slack, unit),
          Format("%g -> %g%s", used.before, used.after, unit));
}

// 50 rows: existing files of four types, notepad with its icon, and long locations of missing
// files, so that each copy places a block of about 12 KB.
std::string LeakPlaylist() {
    static const char* const kExisting[] = {"C:\\test\\a.mp3", "C:\\test\\b.mp3",
                                            "C:\\test\\B2.MP3", "C:\\test\\song.txt",
                                            "C:\\windows\\notepad.exe"};
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < 50; ++i) {
        std::string location;
        if (i % 2 == 0) {
            location = kExisting[(i / 2) % 5];
        } else {
            location = Format("C:\\test\\missing\\row%02d_", i);
            location += std::string(200 - location.size(), 'm') + ".mp3";
        }
        text += Format("#EXTINF:1,Row %02d\r\n", i) + location + "\r\n";
    }
    return text;
}

bool SetSelected(Target& t, Remote& mem, int row, bool selected) {
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED;
    it.state = selected ? LVIS_SELECTED : 0;
    DWORD_PTR result = 0;
    return mem.Write(&it, sizeof it) &&
           SendMessageTimeoutA(t.list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                               reinterpret_cast<LPARAM>(mem.At()), SMTO_NORMAL, 5000, &result) != 0;
}

// Selects all rows (on odd rounds all but the first and the last), presses Copy through its
// command and waits for the file list on the clipboard. Real clicks and keys are the copy
// scenarios' business.
bool CopyRound(Target& t, Remote& mem, int round) {
    if (!SetSelected(t, mem, -1, true)) return false;
    if (round % 2 == 1 && !(SetSelected(t, mem, 0, false) && SetSelected(t, mem, 49, false))) {
        return false;
    }
    if (!t.ButtonEnabled(kCopyButton) || !ClipboardClear()) return false;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(t.main, WM_COMMAND, MAKEWPARAM(kCopyButton, 0),
                        reinterpret_cast<LPARAM>(t.toolbar), SMTO_NORMAL, 5000, &result);
    return WaitUntil([] { return ClipboardHas(CF_HDROP); }, 3000, 5);
}

}  // namespace

void LeaksScenario() {
    BeginScenario("leaks");
    const char path[] = "C:\\test\\leaks.m3u";
    WriteBytes(path, LeakPlaylist());
    const bool gdiTableWorks = GdiTableFollowsObjects();
    Target t;
    if (!t.Start()) return;
    Remote mem(t.process, sizeof(LVITEMA));

    const int kWarmUp = 10;
    const int kRounds = 200;
    int badOpens = 0;
    int badCopies = 0;
    Usage warm;
    const ULONGLONG start = GetTickCount64();
    int done = 0;
    while (done < kRounds && badOpens + badCopies <= 3 && t.Alive()) {
        const int round = ++done;
        if (!t.OpenPlaylist(path) || t.RowCount() != 50) ++badOpens;
        if (!CopyRound(t, mem, round)) ++badCopies;
        if (round == kWarmUp || round == kRounds / 2) {
            const Usage u = Measure(t);
            Note(Format("after %d rounds: %s", round, Describe(u).c_str()));
            if (round == kWarmUp) warm = u;
        }
    }
    const Usage end = Measure(t);
    Note(Format("after %d rounds: %s", done, Describe(end).c_str()));
    Note(Format("%d rounds of open and copy took %llu ms", done, GetTickCount64() - start));
    const bool allDone = Check(done == kRounds && badOpens == 0 && badCopies == 0,
                               Format("%d rounds: each open lists 50 rows, each copy places a "
                                      "file list",
                                      kRounds),
                               Format("%d rounds, %d opens and %d copies failed, program %s", done,
                                      badOpens, badCopies, t.Alive() ? "running" : "gone"));
    if (!allDone) return;

    if (end.dialogKeys > warm.dialogKeys) {
        Note(
            Format("the system's open dialog left %ld more of its ComDlg32 registry keys open; "
                   "they are not counted as the program's",
                   end.dialogKeys - warm.dialogKeys));
    }
    // The program's own handles: all but the dialog's keys.
    const auto own = [](double all, long keys) { return all > 0 ? all - keys : all; };
    CheckFlat("kernel handles",
              {"GetProcessHandleCount", own(warm.handleCount, warm.dialogKeys),
               own(end.handleCount, end.dialogKeys)},
              {"handles in the system's list", own(warm.listedHandles, warm.dialogKeys),
               own(end.listedHandles, end.dialogKeys), end.listedHandles >= 0},
              4);
    CheckFlat("GDI objects",
              {"GetGuiResources(GR_GDIOBJECTS)", double(warm.gdiObjects), double(end.gdiObjects)},
              {"entries in the GDI handle table", double(warm.gdiTable), double(end.gdiTable),
               gdiTableWorks && end.gdiTable >= 0},
              16);
    CheckFlat(
        "USER objects",
        {"GetGuiResources(GR_USEROBJECTS)", double(warm.userObjects), double(end.userObjects)},
        {"windows of the program", double(warm.windows), double(end.windows)}, 4);
    // 1 MiB: under wine64 the committed pages have been seen to step up once by about 770 KiB
    // between rounds 100 and 200, after 90 rounds that added 12 KiB, and not again: Wine's own
    // memory for the threads each load starts, not memory an open keeps. A leak of what one
    // open holds (its job, its listings, a thread) would grow by several KiB every round.
    CheckFlat("private bytes",
              {"GetProcessMemoryInfo PrivateUsage", double(warm.privateUsage / 1024),
               double(end.privateUsage / 1024)},
              {"committed private pages", double(warm.committed / 1024),
               double(end.committed / 1024), end.committed > 0},
              1024, " KiB");
    Check(t.Close(), "the program closes");
}

}  // namespace e2e

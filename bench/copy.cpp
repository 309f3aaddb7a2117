// Selecting and copying through the window: Control+A and a Shift+click as the list gets
// them, each with the notifications the window got and the thread's processor time; the Copy
// command beside a bare SetClipboardData of the same three blocks, built in advance.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <span>

#include "areas.h"
#include "core/dropfiles.h"
#include "core/store.h"
#include "floors.h"
#include "measure.h"
#include "platform/clipboard.h"
#include "platform/full_path.h"
#include "targets.h"
#include "window.h"

namespace sonvista::bench {

namespace {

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
        const double start = Now();
        const LRESULT r = DefSubclassProc(h, msg, w, l);
        t.seconds_ += Now() - start;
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

// The first `n` rows selected alone, through the list's own messages.
void SelectFirst(int n) {
    const HWND list = Window::List();
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED;
    for (int i = 0; i < n; ++i)
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&state));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    Pump();
}

// A click on row `row`, Shift held or not, as the mouse gives it to the list.
void ClickRow(int row, WPARAM keys) {
    const HWND list = Window::List();
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    RECT r{};
    r.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessageW(list, WM_LBUTTONUP, keys, at);
    UpdateWindow(list);
}

// The selected rows copied with the Copy command, beside the bare clipboard.
void CompareCopy(const char* what, std::size_t rows) {
    // Where the copy's own time goes: staging the selected files from the store, as the
    // command stages them, and building the block from them.
    std::vector<char16_t> staged, stagedText;
    win::SystemPathResolver paths;
    const Figures stage = Time(5, [&] {
        const StagedCopy copy =
            StageSelection(Window::Rows(), Window::Selection(), paths, staged, stagedText);
        staged.resize(copy.files);
        stagedText.resize(copy.text);
    });
    const Figures build =
        Time(5, [&] { GlobalFree(win::BuildDropBlock(std::span<const char16_t>(staged))); });
    const std::size_t blockSize = *DropBlockSize(staged.size());
    std::vector<unsigned char> block(blockSize);
    WriteDropBlock(staged, block);
    std::vector<char16_t> text = stagedText;
    text.push_back(u'\0');
    const Figures copy = Time(7, [&] { Copy(); });
    const Figures bare = Time(7, [&] { BareClipboard(block, text, Window::Main()); });
    std::printf("%s: %zu rows, block %zu bytes\n", what, rows, blockSize);
    if (Window::SelectedCount() != static_cast<int>(rows))
        std::printf("  figure invalid: %d rows selected\n", Window::SelectedCount());
    Report("copy", "copy (the Copy command)", copy, bare.median);
    Report("copy/staging", "  staging the locations", stage);
    Report("copy/building", "  building the block", build);
}

}  // namespace

void CopyAllFigures(const char* what) {
    ControlA();
    CompareCopy(what, static_cast<std::size_t>(Window::Count()));
}

void SelectionFigures() {
    const int rows = Window::Count();
    std::printf("\nSelecting and copying in the list of %d rows\n", rows);
    {
        NotifyTally tally(Window::Main());
        const double all = ControlA();
        if (Window::SelectedCount() != rows)
            std::printf("  figure invalid: %d rows selected\n", Window::SelectedCount());
        Report("select/control-a", "Control+A", all);
        tally.Print();
    }
    if (rows > 100'000) {
        ClickRow(0, 0);
        Pump();
        SendMessageW(Window::List(), LVM_ENSUREVISIBLE, 99'999, FALSE);
        UpdateWindow(Window::List());
        NotifyTally tally(Window::Main());
        const Figures shift = Time(1, [&] { ClickRow(99'999, MK_SHIFT); });
        Pump();
        if (Window::SelectedCount() != 100'000)
            std::printf("  figure invalid: %d rows selected\n", Window::SelectedCount());
        Report("select/shift-click", "Shift+click over 100k rows", shift);
        tally.Print();
    }
    for (const int n : {1'000, 100'000}) {
        if (n >= rows) continue;
        SelectFirst(n);
        char what[64];
        std::snprintf(what, sizeof what, "Copying the first %d rows of %d", n, rows);
        CompareCopy(what, static_cast<std::size_t>(n));
    }
}

}  // namespace sonvista::bench

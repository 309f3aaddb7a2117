// The main window, its menus and the About and Author dialogs.
#include "harness.h"
#include "scenarios.h"

#include <cstdlib>

#include "platform/gdi.h"

namespace e2e {

namespace {

int ScreenDpi() {
    const sonvista::win::WindowDC screen(nullptr);
    return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

// The main window's and its dialogs' sizes at the DPIs the suite runs at, as the program shows
// them: its layout is written for 96 DPI, where its font's text is 13 pixels high, and grows
// with that height (16 pixels at 120 DPI, 20 at 144).
struct Sizes {
    int dpi;
    POINT listPlace;  // in the main window's client area
    SIZE list;
    SIZE window;
    SIZE aboutClient;
    SIZE authorClient;
    int nameColumn;
    int locationColumn;
};
const Sizes kSizes[] = {
    {96, {9, 48}, {575, 297}, {605, 427}, {340, 103}, {348, 103}, 200, 365},
    {120, {11, 59}, {708, 366}, {738, 496}, {418, 127}, {428, 127}, 246, 449},
    {144, {14, 74}, {885, 457}, {915, 587}, {523, 158}, {535, 158}, 308, 562},
};

// Checks the screen against the DPI the run was set up for; the sizes expected at that DPI, or
// null when there are none.
const Sizes* CurrentSizes() {
    const std::string wanted = Env("E2E_DPI");
    const int expected = wanted.empty() ? 96 : std::atoi(wanted.c_str());
    const int dpi = ScreenDpi();
    Check(dpi == expected, Format("screen runs at %d DPI", expected), Format("%d", dpi));
    for (const Sizes& s : kSizes) {
        if (s.dpi == dpi) return &s;
    }
    Check(false, Format("the sizes at %d DPI are known", dpi));
    return nullptr;
}

// The list's rectangle in the main window's client coordinates.
RECT ListPlace(const Target& t) {
    RECT r = WindowRect(t.list);
    MapWindowPoints(nullptr, t.main, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

std::string ChildTexts(HWND parent) {
    std::string all;
    FindDescendant(parent, [&](HWND w) {
        all += ClassOf(w) + "=" + Quote(TextOf(w)) + " ";
        return false;
    });
    return all;
}

HWND FindOkButton(HWND dlg) {
    return FindDescendant(dlg, [](HWND w) {
        std::string text = TextOf(w);
        std::erase(text, '&');
        return text == "OK" && IsWindowVisible(w);
    });
}

// A point of the caption's close button, found by asking the window what lies where.
bool CloseButtonPoint(HWND w, POINT* p) {
    const RECT r = WindowRect(w);
    for (int y = r.top + 2; y < r.top + 40; y += 2) {
        for (int x = r.right - 2; x > r.right - 60; --x) {
            DWORD_PTR hit = 0;
            if (SendMessageTimeoutA(w, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 2000,
                                    &hit) &&
                hit == HTCLOSE) {
                *p = {x - 4, y + 3};  // a little inside the button's right and top edges
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void LayoutScenario() {
    BeginScenario("layout");
    const Sizes* sizes = CurrentSizes();
    if (!sizes) return;
    Target t;
    if (!t.Start()) return;

    const RECT place = ListPlace(t);
    Check(Width(place) == sizes->list.cx && Height(place) == sizes->list.cy,
          Format("list is %ldx%ld", sizes->list.cx, sizes->list.cy), RectText(place));
    Check(place.left == sizes->listPlace.x && place.top == sizes->listPlace.y,
          Format("list sits at %ld,%ld of the client area", sizes->listPlace.x, sizes->listPlace.y),
          RectText(place));
    const RECT win = WindowRect(t.main);
    Check(win.left == 240 && win.top == 180 && Width(win) == sizes->window.cx &&
              Height(win) == sizes->window.cy,
          Format("window is at 240,180 and %ldx%ld, the list's size + 30 x + 130", sizes->window.cx,
                 sizes->window.cy),
          RectText(win));

    const LONG style = GetWindowLongA(t.main, GWL_STYLE);
    Check(!(style & WS_MAXIMIZEBOX) && (style & WS_MINIMIZEBOX) && (style & WS_SYSMENU) &&
              (style & WS_THICKFRAME) && !(style & (WS_HSCROLL | WS_VSCROLL)),
          "sizeable frame, system menu and minimize box, no maximize box, no scroll bars",
          Format("style 0x%08lX", static_cast<unsigned long>(style)));
    char title[64] = {};
    GetWindowTextA(t.main, title, sizeof title);
    Check(std::string(title) == "Sonvista", "caption is \"Sonvista\"", Quote(title));

    Check(t.RowCount() == 0, "list is empty at start", Format("%d rows", t.RowCount()));
    Check(!t.ButtonEnabled(kCopyButton), "Copy is disabled at start");
    Check(t.ButtonEnabled(kOpenButton), "Open is enabled at start");

    int w0 = 0;
    int w1 = 0;
    const std::string c0 = t.ColumnText(0, &w0);
    const std::string c1 = t.ColumnText(1, &w1);
    Check(t.ColumnCount() == 2 && c0 == "Name" && c1 == "Location",
          "two columns \"Name\" and \"Location\"",
          Format("%d columns: %s %s", t.ColumnCount(), Quote(c0).c_str(), Quote(c1).c_str()));
    Check(w0 == sizes->nameColumn && w1 == sizes->locationColumn,
          Format("column widths %d and %d", sizes->nameColumn, sizes->locationColumn),
          Format("%d, %d", w0, w1));
    const LONG ls = GetWindowLongA(t.list, GWL_STYLE);
    const auto ex = static_cast<DWORD>(SendMessageA(t.list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    Check((ls & LVS_TYPEMASK) == LVS_REPORT && !(ls & LVS_SINGLESEL) && !(ls & LVS_EDITLABELS) &&
              !(ls & WS_TABSTOP) && (ex & LVS_EX_GRIDLINES) && (ex & LVS_EX_FULLROWSELECT),
          "list: report view, multi-select, read-only, no tab stop, grid lines, whole-row select",
          Format("style 0x%08lX ex 0x%08lX", static_cast<unsigned long>(ls),
                 static_cast<unsigned long>(ex)));
    t.Close();
}

void DialogsScenario() {
    BeginScenario("dialogs");
    const Sizes* sizes = CurrentSizes();
    if (!sizes) return;
    Target t;
    if (!t.Start()) return;

    enum class Closer { OkButton, Enter, CloseButton };
    struct Case {
        WORD key;
        const char* caption;
        const char* text;
        SIZE Sizes::*client;
        Closer closer;
        bool moveFirst;
        int x, y;
    };
    const Case cases[] = {
        {'A', "About", "Sonvista v 1.0.0.8. - betta", &Sizes::aboutClient, Closer::OkButton, false,
         0, 0},
        {'U', "Author", "Author: Kestrin.", &Sizes::authorClient, Closer::Enter, false, 0, 0},
        {'A', "About", "Sonvista v 1.0.0.8. - betta", &Sizes::aboutClient, Closer::CloseButton,
         true, 61, 37},
        {'U', "Author", "Author: Kestrin.", &Sizes::authorClient, Closer::OkButton, true, 300, 251},
    };
    for (const Case& c : cases) {
        const char* how = c.closer == Closer::OkButton ? "OK"
                          : c.closer == Closer::Enter  ? "Enter"
                                                       : "close button";
        const std::string name = Format("Help > %s%s, closed by %s", c.caption,
                                        c.moveFirst ? " after moving the window" : "", how);
        if (c.moveFirst) {
            SetWindowPos(t.main, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            WaitUntil([&] { return WindowRect(t.main).left == c.x; }, 2000);
        }
        if (!Check(t.OpenMenuAndChoose('H', c.key), name + ": the Help menu opens")) continue;
        HWND dlg = t.WaitDialog(c.caption);
        if (!Check(dlg != nullptr, name + ": dialog shows")) continue;

        const RECT m = WindowRect(t.main);
        const RECT d = WindowRect(dlg);
        const LONG left = m.left + Width(m) / 2 - Width(d) / 2;
        const LONG top = m.top + Height(m) / 2 - Height(d) / 2;
        Check(d.left == left && d.top == top,
              Format("%s: centred on the main window %s at %ld,%ld", name.c_str(),
                     RectText(m).c_str(), left, top),
              RectText(d));
        RECT client{};
        GetClientRect(dlg, &client);
        const SIZE want = sizes->*c.client;
        Check(Width(client) == want.cx && Height(client) == want.cy,
              Format("%s: client area %ldx%ld", name.c_str(), want.cx, want.cy), RectText(client));
        Check(FindDescendant(dlg, [&](HWND w) { return TextOf(w) == c.text; }) != nullptr,
              Format("%s: shows %s", name.c_str(), Quote(c.text).c_str()), ChildTexts(dlg));
        Check(!IsWindowEnabled(t.main), name + ": main window disabled while it is up");

        Check(WaitUntil([&] { return GetForegroundWindow() == dlg; }, 2000),
              name + ": it is the foreground window");
        Tap(VK_ESCAPE);
        Settle(400);
        Check(IsWindow(dlg) && IsWindowVisible(dlg), name + ": Escape does not close it");

        switch (c.closer) {
            case Closer::OkButton: {
                HWND ok = FindOkButton(dlg);
                if (!Check(ok != nullptr, name + ": has an OK button", ChildTexts(dlg))) break;
                Click(Center(WindowRect(ok)));
                break;
            }
            case Closer::Enter:
                Tap(VK_RETURN);
                break;
            case Closer::CloseButton: {
                POINT p{};
                if (!Check(CloseButtonPoint(dlg, &p), name + ": has a close button")) break;
                Click(p);
                break;
            }
        }
        Check(WaitUntil([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 3000),
              Format("%s: %s closes it", name.c_str(), how));
        Check(WaitUntil([&] { return IsWindowEnabled(t.main) != 0; }, 2000),
              name + ": main window enabled again");
    }
    t.Close();
}

void OpenDialogScenario() {
    BeginScenario("open-dialog");
    Target t;
    if (!t.Start()) return;
    Check(t.OpenMenuAndChoose('F', 'O'), "Alt+F opens the File menu");
    HWND dlg = t.WaitOpenDialog();
    if (!Check(dlg != nullptr, "Alt+F, O shows the open dialog")) return;
    char title[64] = {};
    GetWindowTextA(dlg, title, sizeof title);
    Check(std::string(title) == "Open", "its caption is \"Open\"", Quote(title));
    Check(!IsWindowEnabled(t.main), "main window disabled while it is up");

    HWND filter = GetDlgItem(dlg, 0x470);
    std::string entries;
    const int n = filter ? static_cast<int>(SendMessageA(filter, CB_GETCOUNT, 0, 0)) : -1;
    for (int i = 0; i < n; ++i) {
        // Asked for in UTF-16: Wine hands the ANSI form of this message to another process
        // cut short.
        wchar_t text[256] = {};
        SendMessageW(filter, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        char ansi[256] = {};
        WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
        entries += std::string(i ? "|" : "") + ansi;
    }
    const int current = filter ? static_cast<int>(SendMessageA(filter, CB_GETCURSEL, 0, 0)) : -1;
    Check(entries == "Playlists (*.m3u;*.m3u8;*.pls;*.wpl;*.xspf)|All Files (*.*)" && current == 0,
          "file types: \"Playlists (*.m3u;*.m3u8;*.pls;*.wpl;*.xspf)\" (selected) and "
          "\"All Files (*.*)\"",
          Format("%s, selected %d", Quote(entries).c_str(), current));

    Check(t.CancelOpenDialog(dlg), "Cancel closes the dialog");
    Check(IsWindowEnabled(t.main) && t.RowCount() == 0, "main window enabled, list empty");
    t.Close();
}

void ResizeScenario() {
    BeginScenario("resize");
    Target t;
    if (!t.Start()) return;
    const RECT place = ListPlace(t);

    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"dragged larger", 725, 497},
                          {"dragged smaller than the list", 400, 300}};
    for (const Case& c : cases) {
        const RECT before = WindowRect(t.main);
        const POINT corner{before.right - 2, before.bottom - 2};
        const POINT to{before.left + c.width - 2, before.top + c.height - 2};
        Drag(corner, to);
        WaitUntil([&] { return Width(WindowRect(t.main)) == c.width; }, 2000);
        const RECT after = WindowRect(t.main);
        Check(after.left == before.left && after.top == before.top && Width(after) == c.width &&
                  Height(after) == c.height,
              Format("%s: window is %dx%d", c.name, c.width, c.height), RectText(after));
        const RECT now = ListPlace(t);
        Check(SameRect(now, place), Format("%s: list keeps %s", c.name, RectText(place).c_str()),
              RectText(now));
        const RECT client = ClientRectOnScreen(t.main);
        const RECT bar = WindowRect(t.toolbar);
        Check(bar.left == client.left && bar.right == client.right && bar.top == client.top,
              Format("%s: toolbar spans the client width", c.name),
              RectText(bar) + " in " + RectText(client));
        if (t.statusbar) {
            const RECT status = WindowRect(t.statusbar);
            Check(status.left == client.left && status.right == client.right &&
                      status.bottom == client.bottom,
                  Format("%s: status bar spans the bottom edge", c.name),
                  RectText(status) + " in " + RectText(client));
        }
        const LONG style = GetWindowLongA(t.main, GWL_STYLE);
        Check(!(style & (WS_HSCROLL | WS_VSCROLL)), Format("%s: no scroll bars", c.name));
    }
    Check(t.statusbar != nullptr, "has a status bar");
    t.Close();
}

void ExitScenario() {
    BeginScenario("exit");
    Target t;
    if (!t.Start()) return;
    Check(ClipboardPutText("left by the driver") && ClipboardHas(CF_TEXT),
          "another program's text is on the clipboard");
    Check(t.OpenMenuAndChoose('F', 'E'), "Alt+F opens the File menu");
    Check(t.Exited(5000), "Alt+F, E ends the program");
    Check(t.ExitCode() == 0, "exit code 0", Format("%lu", t.ExitCode()));
    Check(ClipboardText() == "left by the driver",
          "another program's text is still on the clipboard after the program ended",
          Quote(ClipboardText()));
}

}  // namespace e2e

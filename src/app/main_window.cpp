#include "app/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cwchar>
#include <span>
#include <string>
#include <string_view>

#include "app/about_dialog.h"
#include "app/author_dialog.h"
#include "app/choose_file_dialog.h"
#include "app/command_rules.h"
#include "app/copy_as_path.h"
#include "core/dropfiles.h"
#include "core/relink.h"
#include "core/row_counts.h"
#include "core/row_view.h"
#include "platform/folder_walk.h"
#include "platform/playlist_file.h"
#include "platform/playlist_save.h"
#include "platform/shell_actions.h"
#include "platform/xml_playlist.h"
#include "res/resource.h"
#include "ui/application.h"

MainWindow* TheMainWindow = nullptr;

namespace {

using sonvista::ui::Application;
using sonvista::ui::TBounds;

// The layout, at 96 pixels per inch.
constexpr int kFormLeft = 240;  // screen position: not scaled
constexpr int kFormTop = 180;
constexpr int kFormWidth = 653;  // replaced by the constructor
constexpr int kFormHeight = 436;
constexpr int kToolBarHeight = 41;
constexpr int kStatusBarHeight = 19;
constexpr TBounds kToolBar{0, 0, 645, kToolBarHeight};
constexpr TBounds kStatusBar{0, 371, 645, kStatusBarHeight};
constexpr TBounds kList{9, 48, 575, 297};
constexpr int kFilterWidth = 160;  // the filter box, at the toolbar's right end
constexpr int kFilterHeight = 21;
constexpr int kFilterMargin = 8;
constexpr SIZE kToolBitmapSize{32, 32};  // the pictures' own size
constexpr SIZE kToolButtonSize{39, 38};
// The window is the list's size plus these margins (after scaling, so not scaled themselves).
constexpr int kWidthMargin = 30;
constexpr int kHeightMargin = 130;
constexpr COLORREF kToolBarMask = RGB(255, 0, 255);
// The small images: the placeholder, one icon per type met, then the globe of the entries not
// looked for on disk, the hourglass of those being checked and the overlay of relinked ones.
constexpr int kImagesAfterTypes = 3;
constexpr int kRelinkedOverlay = 1;  // the overlay's number in the image list

// Every command: its id (commands.h) and its handler. Whether it may run now is
// command_rules.h's to say; the menus, the toolbar, the keys and the context menus send ids.
struct CommandDef {
    UINT Id;
    void (MainWindow::*Run)();
};
constexpr CommandDef kCommands[] = {
    {ID_OPEN, &MainWindow::OnOpen},
    {ID_SAVE_AS, &MainWindow::OnSaveAs},
    {ID_COPY, &MainWindow::OnCopy},
    {ID_COPY_AS_PATH, &MainWindow::OnCopyAsPath},
    {ID_SELECT_ALL, &MainWindow::OnSelectAll},
    {ID_SELECT_MISSING, &MainWindow::OnSelectMissing},
    {ID_INVERT_SELECTION, &MainWindow::OnInvertSelection},
    {ID_FILTER, &MainWindow::OnFilter},
    {ID_FIND_MISSING, &MainWindow::OnFindMissing},
    {ID_UNDO, &MainWindow::OnUndo},
    {ID_CHOOSE_FILE, &MainWindow::OnChooseFile},
    {ID_OPEN_FILE, &MainWindow::OnOpenFile},
    {ID_OPEN_FILE_LOCATION, &MainWindow::OnOpenFileLocation},
    {ID_PROPERTIES, &MainWindow::OnProperties},
    {ID_ABOUT, &MainWindow::OnAbout},
    {ID_AUTHOR, &MainWindow::OnAuthor},
    {ID_EXIT, &MainWindow::OnExit},
};

constexpr sonvista::ui::TMenuItemDef kMenu[] = {
    {"&File", 0, true},
    {"&Open", ID_OPEN, false},
    {"Save &As...\tCtrl+S", ID_SAVE_AS, false},
    {"&Exit", ID_EXIT, false},
    {"&Edit", 0, true},
    {"&Undo\tCtrl+Z", ID_UNDO, false},
    {"-", 0, false},
    {"&Copy\tCtrl+C", ID_COPY, false},
    {"Copy as &path\tCtrl+Shift+C", ID_COPY_AS_PATH, false},
    {"-", 0, false},
    {"Select &all\tCtrl+A", ID_SELECT_ALL, false},
    {"Select &missing", ID_SELECT_MISSING, false},
    {"&Invert selection", ID_INVERT_SELECTION, false},
    {"-", 0, false},
    {"&Find missing files...", ID_FIND_MISSING, false},
    {"Fil&ter\tCtrl+F", ID_FILTER, false},
    {"&Help", 0, true},
    {"&About", ID_ABOUT, false},
    {"A&uthor", ID_AUTHOR, false},
};

constexpr sonvista::ui::TMenuItemDef kRowMenu[] = {
    {"&Open\tEnter", ID_OPEN_FILE, false},
    {"Open file &location", ID_OPEN_FILE_LOCATION, false},
    {"-", 0, false},
    {"&Copy\tCtrl+C", ID_COPY, false},
    {"Copy as &path\tCtrl+Shift+C", ID_COPY_AS_PATH, false},
    {"-", 0, false},
    {"P&roperties\tAlt+Enter", ID_PROPERTIES, false},
};

// The row menu on a row a find offered several files for.
constexpr sonvista::ui::TMenuItemDef kChoiceRowMenu[] = {
    {"&Open\tEnter", ID_OPEN_FILE, false},
    {"Open file &location", ID_OPEN_FILE_LOCATION, false},
    {"C&hoose file...", ID_CHOOSE_FILE, false},
    {"-", 0, false},
    {"&Copy\tCtrl+C", ID_COPY, false},
    {"Copy as &path\tCtrl+Shift+C", ID_COPY_AS_PATH, false},
    {"-", 0, false},
    {"P&roperties\tAlt+Enter", ID_PROPERTIES, false},
};

constexpr sonvista::ui::TMenuItemDef kSpaceMenu[] = {
    {"Select &all\tCtrl+A", ID_SELECT_ALL, false},
    {"&Open playlist...", ID_OPEN, false},
};

constexpr sonvista::ui::TAcceleratorDef kKeys[] = {
    {FVIRTKEY | FCONTROL, 'C', ID_COPY},       {FVIRTKEY | FCONTROL | FSHIFT, 'C', ID_COPY_AS_PATH},
    {FVIRTKEY | FCONTROL, 'A', ID_SELECT_ALL}, {FVIRTKEY | FCONTROL, 'F', ID_FILTER},
    {FVIRTKEY | FCONTROL, 'S', ID_SAVE_AS},    {FVIRTKEY | FALT, VK_RETURN, ID_PROPERTIES},
    {FVIRTKEY | FCONTROL, 'Z', ID_UNDO},
};

// Enabled by their commands' rules (UpdateToolBar).
constexpr sonvista::ui::TToolButtonDef kToolBarButtons[] = {
    {ID_OPEN, 0, true},
    {ID_COPY, 2, false},
};

// What Open says of a program, a script, a shortcut and the like, none of which it starts.
constexpr const wchar_t* kNoPrograms = L"Sonvista does not start programs from a playlist.";
// What Open says of a file whose type no program is set to open.
constexpr const wchar_t* kNoProgramSet = L"No program is set to open files of this type.";

// The list's columns: caption and width, the text a row shows in each, and what a sort on it
// orders by. Typing in the list finds rows by the first, the name, as Explorer's list does.
struct ColumnDef {
    sonvista::ui::TListColumnDef Header;
    void (sonvista::PlaylistStore::*Text)(std::size_t row, char16_t* buffer,
                                          std::size_t room) const;
    sonvista::SortText SortKey;
};
constexpr ColumnDef kColumns[] = {
    {{"Name", 200}, &sonvista::PlaylistStore::ShownName, sonvista::SortText::Name},
    {{"Location", 365}, &sonvista::PlaylistStore::ShownLocation, sonvista::SortText::Location},
};
constexpr auto kListColumns = [] {
    std::array<sonvista::ui::TListColumnDef, std::size(kColumns)> headers{};
    for (std::size_t i = 0; i < headers.size(); ++i)
        headers[i] = kColumns[i].Header;
    return headers;
}();

constexpr const char* kPlaylistFilter =
    "Playlists (*.m3u;*.m3u8;*.pls;*.wpl;*.xspf)|*.m3u;*.m3u8;*.pls;*.wpl;*.xspf|"
    "All Files (*.*)|*.*";
constexpr const char* kPlaylistDefaultExt = "*.m3u";
constexpr std::size_t kDropBufferStart = 40000;

// Posted to the main window at start; by the time it arrives the window is shown.
constexpr UINT WM_OPENSTARTPLAYLIST = WM_APP + 1;

// While rows are being checked: the answers that came in are drawn this often, and the status
// says how far the checks are at most every kStatusEvery.
constexpr UINT_PTR kCheckTimerId = 1;
constexpr UINT kCheckEvery = 50;     // ms
constexpr DWORD kStatusEvery = 100;  // ms
// Rows are given their images a few thousand at a time, for at most kImagesFor a tick, so that
// the window stays quick to answer: a type's first file asks the shell, the others are quick.
constexpr std::size_t kImagesAtOnce = 4096;
constexpr std::chrono::milliseconds kImagesFor{25};
// The filter looks at this many rows at a time, on a timer that lets every keystroke in first.
constexpr UINT_PTR kFilterTimerId = 2;
constexpr UINT kFilterEvery = 1;  // ms
constexpr std::size_t kFilterSlice = 65536;
// While a find looks through folders: how far it is, this often.
constexpr UINT_PTR kLookTimerId = 3;
constexpr UINT kLookEvery = 100;  // ms

// 1234567 as the user writes it ("1,234,567" in English): digits grouped, no decimals.
std::wstring Grouped(std::size_t n) {
    const std::wstring digits = std::to_wstring(n);
    wchar_t decimal[8] = L".";
    wchar_t thousand[8] = L",";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal,
                    static_cast<int>(std::size(decimal)));
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, thousand,
                    static_cast<int>(std::size(thousand)));
    NUMBERFMTW format{};
    format.NumDigits = 0;
    format.LeadingZero = 1;  // or 0 is written as nothing
    format.Grouping = 3;
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousand;
    format.NegativeOrder = 1;
    wchar_t out[64];
    const int written = GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, digits.c_str(), &format, out,
                                          static_cast<int>(std::size(out)));
    return written > 0 ? std::wstring(out) : digits;
}

}  // namespace

MainWindow::MainWindow() {
    const HINSTANCE instance = Application.Instance();
    Menu.Create(kMenu);
    RowMenu.Create(kRowMenu);
    RowMenu.SetDefault(ID_OPEN_FILE);
    ChoiceRowMenu.Create(kChoiceRowMenu);
    ChoiceRowMenu.SetDefault(ID_OPEN_FILE);
    SpaceMenu.Create(kSpaceMenu);
    Keys.Create(kKeys);

    sonvista::ui::TFormParams form;
    form.ClassName = "SonvistaMainWindow";
    form.Caption = "Sonvista";
    // Sizeable, with system menu and minimize box but no maximize box.
    form.Style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
    form.Left = kFormLeft;
    form.Top = kFormTop;
    form.Width = kFormWidth;
    form.Height = kFormHeight;
    form.Menu = Menu.Handle();
    form.Icon = LoadIconA(instance, "MAINICON");
    form.SmallIcon = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    CreateHandle(form);
    Menu.Attached();
    Application.SetAccelerators(Handle(), Keys.Handle());

    TypeImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 8);
    TypeImages.AddBitmap(IDB_PLACEHOLDER);
    // After the type icons, which go in before it: the picture of entries not looked for.
    TypeImages.AddBitmap(IDB_NOTASKED, kToolBarMask);
    TypeImages.AddBitmap(IDB_CHECKING, kToolBarMask);
    TypeImages.AddBitmap(IDB_RELINKED, kToolBarMask);
    ToolbarImages.Create(kToolBitmapSize.cx, kToolBitmapSize.cy, ILC_COLOR24 | ILC_MASK, 3, 0);
    ToolbarImages.AddBitmap(IDB_TOOLBAR, kToolBarMask);

    ToolBar.Create(*this, kToolBar, ID_TOOLBAR, ToolbarImages.Handle(), kToolBitmapSize,
                   kToolButtonSize, kToolBarButtons);
    StatusBar.Create(*this, kStatusBar, ID_STATUSBAR);
    FilterBox.Create(*this, {0, 0, kFilterWidth, kFilterHeight}, ID_FILTER_BOX, L"Filter");
    FilterBox.BringToTop();
    FilterBox.OnChange = [this] { OnFilterChanged(); };
    FilterBox.OnEscape = [this] {
        FilterBox.SetText(L"");
        SetFocus(List.Handle());
    };
    // The window owns TypeImages (LVS_SHAREIMAGELISTS); not a tab stop; no label editing. The
    // rows are PlaylistRows', which the list asks for.
    List.Create(*this, kList, ID_LIST, LVS_SHAREIMAGELISTS, WS_EX_CLIENTEDGE,
                LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT, kListColumns);
    List.OnKeyDown = [this](WORD& key) { OnListKeyDown(key); };
    List.OnKeyUp = [this](WORD& key) { OnListKeyUp(key); };
    List.OnSelectionChanged = [this] { OnSelectionChanged(); };
    List.OnActivate = [this] { RunCommand(ID_OPEN_FILE); };
    List.OnContextMenu = [this](POINT at, int row) { OnListContextMenu(at, row); };
    List.OnGetText = [this](int row, int column, wchar_t* text, std::size_t room) {
        if (column < 0 || static_cast<std::size_t>(column) >= std::size(kColumns)) {
            text[0] = L'\0';
            return;
        }
        (PlaylistRows.*kColumns[column].Text)(View.RowAt(static_cast<std::size_t>(row)),
                                              reinterpret_cast<char16_t*>(text), room);
    };
    List.OnGetImage = [this](int row) { return RowImage(row); };
    List.OnGetOverlay = [this](int row) { return RowOverlay(row); };
    List.UseOverlays();
    List.OnBeginDrag = [this](int row, POINT at) { OnListBeginDrag(row, at); };
    List.OnColumnClick = [this](int column) { OnSortColumn(column); };

    OpenDialog.Filter = kPlaylistFilter;
    OpenDialog.FilterIndex = 1;
    OpenDialog.DefaultExt = kPlaylistDefaultExt;

    TypeIcons = std::make_unique<sonvista::win::ShellTypeIcons>(instance, TypeImages.Handle(),
                                                                IDI_DOCUMENT, kImagesAfterTypes);
    PlaylistRows.SetAnsiDecoder(sonvista::win::DecodeAnsi);
    List.SetImageLists(TypeImages.Handle(), TypeImages.Handle());
    DropBuffer.resize(kDropBufferStart);
    TextBuffer.resize(kDropBufferStart);
    // Files dropped anywhere on the window, the controls included, come to the window.
    DragAcceptFiles(Handle(), TRUE);

    RECT list{};
    GetWindowRect(List.Handle(), &list);
    SetWidth(list.right - list.left + kWidthMargin);
    SetHeight(list.bottom - list.top + kHeightMargin);
    AlignBars();
}

MainWindow::~MainWindow() {
    DestroyHandle();
}

LRESULT MainWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            // A menu (0), a key (1) or the toolbar; other controls' notifications go on.
            if (HIWORD(wParam) <= 1 &&
                (lParam == 0 || reinterpret_cast<HWND>(lParam) == ToolBar.Handle())) {
                RunCommand(LOWORD(wParam));
                return 0;
            }
            break;

        case WM_INITMENUPOPUP: {
            // Every menu's items follow their commands' rules, decided once per menu shown.
            const sonvista::app::CommandFacts facts = Facts();
            sonvista::ui::EnableMenuItems(reinterpret_cast<HMENU>(wParam), [&](UINT id) {
                return sonvista::app::CommandEnabled(id, facts);
            });
            return 0;
        }

        case WM_SIZE:
            AlignBars();
            break;

        case WM_DESTROY:
            OnDestroy();
            break;

        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;

        case WM_TIMER:
            if (wParam == kCheckTimerId) {
                OnCheckProgress();
                return 0;
            }
            if (wParam == kFilterTimerId) {
                OnFilterStep();
                return 0;
            }
            if (wParam == kLookTimerId) {
                OnLookProgress();
                return 0;
            }
            break;

        case WM_SETCURSOR:
            // While rows are checked the window works: the arrow with the hourglass says so.
            if ((Checking() || Looking()) && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
                return TRUE;
            }
            break;

        case WM_ENABLE:
            // A modal dialog disables the window: no drop is offered to it meanwhile.
            DragAcceptFiles(Handle(), wParam ? TRUE : FALSE);
            break;

        case WM_OPENSTARTPLAYLIST: {
            const std::wstring path = std::move(StartPlaylist);
            StartPlaylist.clear();
            // The window is drawn first: the load holds the thread until it ends.
            UpdateWindow(Handle());
            if (!path.empty()) OpenPlaylistPath(path);
            return 0;
        }

        default:
            break;
    }
    return TForm::WndProc(msg, wParam, lParam);
}

void MainWindow::RunCommand(UINT id) {
    for (const CommandDef& command : kCommands) {
        if (command.Id != id) continue;
        if (!CommandEnabled(id)) return;
        // What the last find made of the rows is said until the next command.
        if (!FindStatus.empty()) {
            FindStatus.clear();
            ShowStatus();
        }
        (this->*command.Run)();
        return;
    }
}

bool MainWindow::CommandEnabled(UINT id) {
    return sonvista::app::CommandEnabled(id, Facts());
}

sonvista::app::CommandFacts MainWindow::Facts() {
    sonvista::app::CommandFacts facts = sonvista::app::FactsOf(
        PlaylistRows, View, List.Selection(), static_cast<std::size_t>(List.SelectedCount()));
    facts.filterBox = FilterBox.Handle() != nullptr;
    facts.playlist = !PlaylistPath.empty();
    facts.settled = facts.playlist && !Checking() && !Looking();
    if (facts.settled) {
        facts.missing = Counts.missing;
        facts.canUndo = PlaylistRows.CanUndoRelink();
        facts.selectedHasCandidates = RowWithCandidates() != kNoRow;
    }
    return facts;
}

void MainWindow::UpdateToolBar() {
    if (!ToolBar.Handle()) return;
    const sonvista::app::CommandFacts facts = Facts();
    for (const sonvista::ui::TToolButtonDef& button : kToolBarButtons)
        ToolBar.EnableButton(button.Id,
                             sonvista::app::CommandEnabled(static_cast<UINT>(button.Id), facts));
}

void MainWindow::AlignBars() {
    if (!ToolBar.Handle() || !StatusBar.Handle()) return;
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int toolBarHeight = Application.Scale(kToolBarHeight);
    const int statusBarHeight = Application.Scale(kStatusBarHeight);
    ToolBar.SetBounds(0, 0, width, toolBarHeight);
    if (FilterBox.Handle()) {
        const int filterWidth = Application.Scale(kFilterWidth);
        const int filterHeight = Application.Scale(kFilterHeight);
        FilterBox.SetBounds(width - filterWidth - Application.Scale(kFilterMargin),
                            (toolBarHeight - filterHeight) / 2, filterWidth, filterHeight);
    }
    StatusBar.SetBounds(0, height - statusBarHeight, width, statusBarHeight);
}

void MainWindow::OnOpen() {
    // The list is emptied before the dialog: a cancelled dialog leaves it empty.
    ClearList();
    if (!OpenDialog.Execute(Handle())) return;
    // Opened as from outside: the dialog does not always leave the playlist's folder current.
    OpenPlaylistPath(OpenDialog.FileName);
}

namespace {

// The formats Save As offers, in the dialog's order, each with its default extension.
struct SaveFormatDef {
    sonvista::SaveFormat Format;
    const wchar_t* Extension;
};
constexpr SaveFormatDef kSaveFormats[] = {
    {sonvista::SaveFormat::M3u8, L"m3u8"}, {sonvista::SaveFormat::M3u, L"m3u"},
    {sonvista::SaveFormat::Pls, L"pls"},   {sonvista::SaveFormat::Xspf, L"xspf"},
    {sonvista::SaveFormat::Wpl, L"wpl"},
};
constexpr const wchar_t* kSaveFilter =
    L"M3U8 playlist (UTF-8) (*.m3u8)|*.m3u8|"
    L"M3U playlist (this computer's code page) (*.m3u)|*.m3u|"
    L"PLS playlist (*.pls)|*.pls|XSPF playlist (*.xspf)|*.xspf|WPL playlist (*.wpl)|*.wpl";

// The dialog's place (from 1) of a playlist's own format, by its name's extension; M3U8 for
// any other.
int SaveFormatPlaceOf(const std::wstring& path) {
    const std::size_t dot = path.find_last_of(L".\\/");
    if (dot == std::wstring::npos || path[dot] != L'.') return 1;
    const std::wstring extension = path.substr(dot + 1);
    for (std::size_t i = 0; i < std::size(kSaveFormats); ++i)
        if (CompareStringOrdinal(extension.c_str(), -1, kSaveFormats[i].Extension, -1, TRUE) ==
            CSTR_EQUAL)
            return static_cast<int>(i) + 1;
    return 1;
}

// The system's words for an error.
std::wstring SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n != 0 && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    if (message.empty()) message = L"Error " + std::to_wstring(error) + L".";
    return message;
}

}  // namespace

void MainWindow::OnSaveAs() {
    std::size_t folderLength = 0;
    const std::wstring playlist = sonvista::win::FullPathOf(PlaylistPath, folderLength);
    SaveDialog.Filter = kSaveFilter;
    SaveDialog.FilterIndex = SaveFormatPlaceOf(playlist);
    SaveDialog.InitialDir = playlist.substr(0, folderLength);
    SaveDialog.FileName = playlist.substr(folderLength);
    for (;;) {
        SaveDialog.DefaultExt = kSaveFormats[SaveDialog.FilterIndex - 1].Extension;
        if (!SaveDialog.Execute(Handle())) return;
        const int place =
            std::clamp(SaveDialog.FilterIndex, 1, static_cast<int>(std::size(kSaveFormats)));
        const sonvista::SaveFormat format = kSaveFormats[place - 1].Format;
        std::size_t savedLength = 0;
        const std::wstring target = sonvista::win::FullPathOf(SaveDialog.FileName, savedLength);

        // Every row, in the order shown: a filter only narrows what the list shows, and a save
        // never leaves rows out.
        sonvista::RowView order = View;
        order.ShowAll();
        const std::u16string from(playlist.begin(), playlist.begin() + folderLength);
        const std::u16string to(target.begin(), target.begin() + savedLength);
        sonvista::win::SystemSave system;
        sonvista::win::PlaylistSaved saved;
        {
            const sonvista::ui::TWaitCursor wait;
            saved = sonvista::win::SavePlaylistFile(
                target,
                {PlaylistRows, order.Count(), [&](std::size_t at) { return order.RowAt(at); }},
                {from, to}, format, system);
        }
        if (saved.refusal) {
            const std::wstring entry = std::to_wstring(saved.refusal->place + 1);
            if (saved.refusal->why == sonvista::SaveRefusal::Why::LineBreak) {
                MessageBoxW(Handle(),
                            (L"Entry " + entry +
                             L" has a line break in its location, which an M3U or PLS playlist "
                             L"cannot hold. Save the playlist as XSPF or WPL instead.")
                                .c_str(),
                            L"Save As", MB_OK | MB_ICONWARNING);
                return;
            }
            const int answer = MessageBoxW(
                Handle(),
                (L"Entry " + entry +
                 L" has characters that this computer's code page cannot hold, so an M3U "
                 L"playlist cannot keep it. Save the playlist as M3U8 (UTF-8) instead?")
                    .c_str(),
                L"Save As", MB_YESNO | MB_ICONWARNING);
            if (answer != IDYES) return;
            // Asked again, as M3U8 under the same name.
            SaveDialog.FilterIndex = 1;
            std::wstring name = target.substr(savedLength);
            const std::size_t dot = name.find_last_of(L'.');
            if (dot != std::wstring::npos) name.resize(dot);
            SaveDialog.InitialDir = target.substr(0, savedLength);
            SaveDialog.FileName = name + L".m3u8";
            continue;
        }
        if (saved.noXmlWriter) {
            MessageBoxW(Handle(), L"The system's XML writer (XmlLite) is not available.",
                        L"Save As", MB_OK | MB_ICONERROR);
            return;
        }
        if (!saved.outcome) {
            const wchar_t* step = L"writing it";
            switch (saved.outcome.step) {
                case sonvista::win::SaveOutcome::Step::Creating:
                    step = L"creating its new file";
                    break;
                case sonvista::win::SaveOutcome::Step::Replacing:
                    step = L"putting it in place";
                    break;
                default:
                    break;
            }
            MessageBoxW(
                Handle(),
                (L"The playlist could not be saved as\n" + target + L"\n\nwhile " + step + L": " +
                 SystemMessage(saved.outcome.error) + L"\n\nThe file that was there is as it was.")
                    .c_str(),
                L"Save As", MB_OK | MB_ICONERROR);
        }
        return;
    }
}

void MainWindow::ClearList() {
    // No check of the rows going may outlive them, nor any look for their files; the store
    // forgets their relinks with them.
    Load.Cancel();
    EndChecking();
    StopLooking();
    RowsWithoutImage.clear();
    if (LookTimer) KillTimer(Handle(), LookTimer);
    LookTimer = 0;
    Several.clear();
    FindStatus.clear();
    if (FilterTimer) KillTimer(Handle(), FilterTimer);
    FilterTimer = 0;
    Filter.Reset();
    // A new playlist starts unfiltered (the box's change then finds no rows).
    if (FilterBox.Handle() && !FilterBox.Text().empty()) FilterBox.SetText(L"");
    List.Clear();
    PlaylistRows.Clear();
    PlaylistPath.clear();
    View.Reset(0);
    Counts = {};
    ShowStatus();
    List.SetSortArrow(-1, 0);
    UpdateToolBar();
}

void MainWindow::OpenPlaylistPath(const std::wstring& path) {
    ClearList();
    std::size_t folderLength = 0;
    const std::wstring full = sonvista::win::FullPathOf(path, folderLength);
    // Driveless locations resolve beside the playlist. A folder the system refuses to make
    // current leaves the current one; the load goes on.
    if (folderLength > 0) SetCurrentDirectoryW(full.substr(0, folderLength).c_str());
    LoadPlaylistFile(full);
}

void MainWindow::OpenWhenShown(std::wstring path) {
    StartPlaylist = std::move(path);
    PostMessageW(Handle(), WM_OPENSTARTPLAYLIST, 0, 0);
}

void MainWindow::OnDropFiles(HDROP drop) {
    std::wstring first;
    {
        // The drop's file list is released before the load, which may show an error box.
        const sonvista::win::OwnedDrop owned(drop);
        if (IsWindowEnabled(Handle())) first = sonvista::win::FirstDroppedFile(drop);
    }
    if (!first.empty()) OpenPlaylistPath(first);
}

void MainWindow::LoadPlaylistFile(const std::wstring& path) {
    sonvista::win::PlaylistFile file = sonvista::win::PlaylistFile::Open(path);
    if (!file) {
        // The text is the program's own, broken English included: it stays word for word.
        MessageBoxA(Handle(), "Can't opened File!", "Error", MB_OK | MB_ICONERROR);
        return;
    }

    PlaylistPath = path;
    sonvista::LoadResult result;
    {
        // The wait cursor while the file is read; the arrow with the hourglass while the rows
        // are checked.
        const sonvista::ui::TWaitCursor wait;
        const std::u16string_view widePath(reinterpret_cast<const char16_t*>(path.data()),
                                           path.size());
        // The format is the file's first characters' to tell.
        sonvista::HeadSource head(file);
        const std::unique_ptr<sonvista::EntryReader> reader =
            sonvista::win::EntryReaderFor(head, widePath);
        PlaylistOnNetwork = Checker->OnNetwork(std::u16string(widePath));
        result = Load.Start(*reader, widePath, Playlist);
        View.Reset(PlaylistRows.Count());
        List.SetCount(static_cast<int>(View.Count()));
        UpdateToolBar();
        CheckTimer = SetTimer(Handle(), kCheckTimerId, kCheckEvery, nullptr);
        StatusShown = GetTickCount() - kStatusEvery;
        OnCheckProgress();
    }
    if (Checking()) SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
    if (result == sonvista::LoadResult::Damaged) {
        const std::string text = "This playlist is damaged after entry " +
                                 std::to_string(PlaylistRows.Count()) +
                                 "; the entries before it are listed.";
        MessageBoxA(Handle(), text.c_str(), "Error", MB_OK | MB_ICONWARNING);
    }
    // The rows read before memory ran out stay listed; the load stops with that message.
    if (result == sonvista::LoadResult::StoreFull)
        throw sonvista::ui::Exception("Not enough memory to list more entries");
}

void MainWindow::OnCheckProgress() {
    if (!CheckTimer) return;
    // A failure of the checks comes out here, once, for the exception display; the rows stay.
    const bool over = Load.ChecksOver();
    const std::size_t checked = Load.Checked();
    const std::size_t imagedBefore = Load.Imaged();
    std::size_t imaged = imagedBefore;
    const auto began = std::chrono::steady_clock::now();
    // Until every row has its image, one waits for its answer (or its type's icon), or the
    // time is up.
    for (std::size_t before = imaged;; before = imaged) {
        imaged = Load.AssignImages(TypeCache, *TypeIcons, kImagesAtOnce);
        if (imaged == PlaylistRows.Count() || imaged - before < kImagesAtOnce ||
            std::chrono::steady_clock::now() - began >= kImagesFor)
            break;
    }
    if (imaged != imagedBefore || checked != ShownChecked) List.RedrawVisible();
    ShownChecked = checked;
    if (over && imaged == PlaylistRows.Count()) return EndChecking();

    // How far the checks are, until every row has its image; nothing after a stop.
    const DWORD now = GetTickCount();
    if (!CheckStopped && now - StatusShown >= kStatusEvery) {
        StatusShown = now;
        StatusBar.SetText(L"Checking " + Grouped(checked) + L" of " +
                          Grouped(PlaylistRows.Count()) + L" files\u2026");
    }
}

void MainWindow::StopChecking() {
    if (!Checking()) return;
    Load.Cancel();
    CheckStopped = true;
    StatusBar.SetText(L"");
    // The rows checked before keep their answers and get their images.
    OnCheckProgress();
}

void MainWindow::FinishChecking() {
    if (!Checking()) return;
    Load.WaitForChecks();
    while (Checking()) {
        const std::size_t imaged = Load.Imaged();
        OnCheckProgress();
        // A type's icon looked for on a thread of its own holds the rest.
        if (Checking() && Load.Imaged() == imaged) Sleep(1);
    }
}

void MainWindow::EndChecking() {
    if (!CheckTimer) return;
    KillTimer(Handle(), CheckTimer);
    CheckTimer = 0;
    ShownChecked = 0;
    CheckStopped = false;
    CountAtRest();
    // Over the window, the cursor is the plain arrow again at once.
    POINT at{};
    const HWND under = GetCursorPos(&at) ? WindowFromPoint(at) : nullptr;
    if (under && GetAncestor(under, GA_ROOT) == Handle())
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

int MainWindow::RowImage(int row) const {
    const int image = Load.RowImage(View.RowAt(static_cast<std::size_t>(row)));
    // The globe and the hourglass come after the type icons.
    if (image == sonvista::kNotAskedImage) return TypeCache.ExtCount() + 1;
    if (image == sonvista::kCheckingImage) return TypeCache.ExtCount() + 2;
    return image;
}

void MainWindow::OnExit() {
    Close();
}

void MainWindow::OnAbout() {
    ShowCentred(*TheAboutDialog);
}

void MainWindow::OnAuthor() {
    ShowCentred(*TheAuthorDialog);
}

void MainWindow::ShowCentred(sonvista::ui::TForm& dialog) {
    dialog.SetTop(Top() + Height() / 2 - dialog.Height() / 2);
    dialog.SetLeft(Left() + Width() / 2 - dialog.Width() / 2);
    dialog.ShowModal();
}

void MainWindow::OnSelectionChanged() {
    UpdateToolBar();
    ShowStatus();
}

void MainWindow::CountAtRest() {
    Counts = sonvista::CountRows(PlaylistRows, View, List.Selection());
    ShowStatus();
}

void MainWindow::ShowStatus() {
    // While the checks or a look go on the status says how far they are (OnCheckProgress,
    // OnLookProgress); after a find, what it found until the next command.
    if (Checking() || Looking() || !StatusBar.Handle()) return;
    if (!FindStatus.empty()) return StatusBar.SetText(FindStatus);
    if (Counts.entries == 0) return StatusBar.SetText(L"");
    constexpr const wchar_t* kDot = L" \u00B7 ";
    auto counted = [](std::size_t n, const wchar_t* one, const wchar_t* many) {
        return Grouped(n) + (n == 1 ? one : many);
    };
    std::wstring text = counted(Counts.entries, L" entry", L" entries");
    if (View.Filtered()) text = Grouped(View.Count()) + L" of " + text;
    text += kDot + Grouped(Counts.missing) + L" missing";
    text += kDot + counted(Counts.streams, L" stream", L" streams");
    const auto selected = static_cast<std::size_t>(List.SelectedCount());
    if (selected > 0) text += kDot + Grouped(selected) + L" selected";
    StatusBar.SetText(text);
}

void MainWindow::OnListKeyDown(WORD& key) {
    // Control+C and Control+A are keys of the window (kKeys): they never come here. A C or an A
    // that does come while Control is latched (pressed in the list, released elsewhere) copies
    // or selects all as well.
    if (key == VK_CONTROL) CtrlDown = true;
    if (CtrlDown) {
        if (LOBYTE(key) == 'C') RunCommand(ID_COPY);
        if (LOBYTE(key) == 'A') RunCommand(ID_SELECT_ALL);
    }
    if (key == VK_ESCAPE) {
        StopChecking();
        StopLooking();
    }
}

void MainWindow::OnListContextMenu(POINT at, int row) {
    const sonvista::ui::TPopupMenu& menu = row < 0                         ? SpaceMenu
                                           : RowWithCandidates() != kNoRow ? ChoiceRowMenu
                                                                           : RowMenu;
    if (const UINT id = menu.Track(Handle(), at)) RunCommand(id);
}

void MainWindow::OnListKeyUp(WORD& key) {
    if (key == VK_CONTROL) CtrlDown = false;
}

sonvista::win::FileListBlocks MainWindow::SelectionBlocks() {
    const sonvista::StagedCopy staged = sonvista::StageSelection(
        PlaylistRows, View, List.Selection(), Paths, DropBuffer, TextBuffer);
    sonvista::win::FileListBlocks blocks = sonvista::win::BuildFileListBlocks(
        std::span<const char16_t>(DropBuffer.data(), staged.files),
        std::span<const char16_t>(TextBuffer.data(), staged.text));
    if (!blocks) {
        // Deliberately in Russian and owned by no window, as the program has always shown it;
        // wide, so the text reads right whatever the code page.
        MessageBoxW(nullptr, L"Не удалось выделить память!", L"Error", MB_OK);
    }
    return blocks;
}

void MainWindow::OnCopy() {
    sonvista::win::FileListBlocks blocks = SelectionBlocks();
    if (blocks) Clipboard.Place(Handle(), std::move(blocks));
}

void MainWindow::OnCopyAsPath() {
    const std::u16string text =
        sonvista::app::PathsText(PlaylistRows, View, List.Selection(), Paths);
    sonvista::win::FileListBlocks blocks =
        sonvista::win::BuildFileListBlocks({}, std::span<const char16_t>(text));
    if (!blocks) {
        MessageBoxW(nullptr, L"Не удалось выделить память!", L"Error", MB_OK);
        return;
    }
    Clipboard.Place(Handle(), std::move(blocks));
}

void MainWindow::OnSelectAll() {
    List.SelectAll();
}

void MainWindow::OnSelectMissing() {
    List.SelectWhere([this](int row) {
        return sonvista::app::KindOfRow(PlaylistRows, View.RowAt(static_cast<std::size_t>(row))) ==
               sonvista::app::RowKind::Missing;
    });
}

void MainWindow::OnInvertSelection() {
    List.InvertSelection();
}

void MainWindow::OnFilter() {
    FilterBox.FocusAll();
}

void MainWindow::OnFilterChanged() {
    const std::wstring text = FilterBox.Text();
    const std::u16string_view words(reinterpret_cast<const char16_t*>(text.data()), text.size());
    if (!Filter.Start(words, PlaylistRows.Count()))
        throw sonvista::ui::Exception("Not enough memory to filter the entries");
    if (!FilterTimer) FilterTimer = SetTimer(Handle(), kFilterTimerId, kFilterEvery, nullptr);
    OnFilterStep();
}

void MainWindow::OnFilterStep() {
    if (!Filter.Step(PlaylistRows, kFilterSlice)) return;
    if (FilterTimer) KillTimer(Handle(), FilterTimer);
    FilterTimer = 0;
    ApplyFilter();
}

void MainWindow::ApplyFilter() {
    // The rows that stay in sight keep their selection, and the focused one stays in sight.
    std::vector<bool> selected(PlaylistRows.Count());
    ForEachSelectedRow([&](std::size_t row) { selected[row] = true; });
    const int focusedAt = List.FocusedRow();
    const std::size_t focused = focusedAt >= 0 && static_cast<std::size_t>(focusedAt) < View.Count()
                                    ? View.RowAt(static_cast<std::size_t>(focusedAt))
                                    : sonvista::RowView::kHidden;
    if (Filter.HasWords() && Filter.Rows() == PlaylistRows.Count()) {
        if (!View.Show(Filter))
            throw sonvista::ui::Exception("Not enough memory to filter the entries");
    } else {
        View.ShowAll();
    }
    List.SetCount(static_cast<int>(View.Count()));
    List.SelectWhere([&](int at) { return selected[View.RowAt(static_cast<std::size_t>(at))]; });
    if (focused != sonvista::RowView::kHidden) {
        const std::size_t at = View.PositionOf(focused);
        if (at != sonvista::RowView::kHidden) List.FocusRow(static_cast<int>(at));
    }
    List.RedrawVisible();
    CountAtRest();
    UpdateToolBar();
}

std::vector<std::wstring> MainWindow::SelectedFilePaths(bool missingToo) {
    std::vector<std::wstring> paths;
    std::u16string location;
    std::u16string full;
    ForEachSelectedRow([&](std::size_t row) {
        if (paths.size() >= sonvista::app::kRowsAtOnce) return;
        const sonvista::app::RowKind kind = sonvista::app::KindOfRow(PlaylistRows, row);
        if (kind != sonvista::app::RowKind::Existing &&
            !(missingToo && kind == sonvista::app::RowKind::Missing))
            return;
        PlaylistRows.LocationText(row, location);
        location.resize(sonvista::UpToNul(std::u16string_view(location)).size());
        // Resolved as the checks resolved it: against this process's current directories.
        if (sonvista::win::FullPathName(location.c_str(), full))
            paths.emplace_back(full.begin(), full.end());
    });
    return paths;
}

void MainWindow::OnSortColumn(int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= std::size(kColumns)) return;
    // Ascending, descending, then the file's order again.
    const sonvista::SortText key = kColumns[column].SortKey;
    sonvista::SortDirection direction = sonvista::SortDirection::Ascending;
    if (View.Direction() != sonvista::SortDirection::None && View.SortedOn() == key)
        direction = View.Direction() == sonvista::SortDirection::Ascending
                        ? sonvista::SortDirection::Descending
                        : sonvista::SortDirection::None;
    SortRows(key, direction);
    List.SetSortArrow(direction == sonvista::SortDirection::None ? -1 : column,
                      direction == sonvista::SortDirection::Ascending ? 1 : -1);
}

void MainWindow::SortRows(sonvista::SortText key, sonvista::SortDirection direction) {
    // The same rows stay selected, and the focused one in sight.
    std::vector<bool> selected(PlaylistRows.Count());
    ForEachSelectedRow([&](std::size_t row) { selected[row] = true; });
    const int focusedAt = List.FocusedRow();
    const std::size_t focused = focusedAt >= 0 && static_cast<std::size_t>(focusedAt) < View.Count()
                                    ? View.RowAt(static_cast<std::size_t>(focusedAt))
                                    : sonvista::RowView::kHidden;
    if (!View.Sort(PlaylistRows, key, direction))
        throw sonvista::ui::Exception("Not enough memory to sort the entries");
    List.SelectWhere([&](int at) { return selected[View.RowAt(static_cast<std::size_t>(at))]; });
    if (focused != sonvista::RowView::kHidden) {
        const std::size_t at = View.PositionOf(focused);
        if (at != sonvista::RowView::kHidden) List.FocusRow(static_cast<int>(at));
    }
    List.RedrawVisible();
}

void MainWindow::OnOpenFile() {
    bool refused = false;
    bool noProgram = false;
    for (const std::wstring& path : SelectedFilePaths(false)) {
        switch (sonvista::win::OpenFile(Handle(), path, PlaylistOnNetwork)) {
            case sonvista::win::OpenResult::Dangerous:
                refused = true;
                break;
            case sonvista::win::OpenResult::NoProgram:
                noProgram = true;
                break;
            default:
                break;
        }
    }
    if (refused) MessageBoxW(Handle(), kNoPrograms, L"Sonvista", MB_OK | MB_ICONWARNING);
    if (noProgram) MessageBoxW(Handle(), kNoProgramSet, L"Sonvista", MB_OK | MB_ICONINFORMATION);
}

void MainWindow::OnOpenFileLocation() {
    sonvista::win::ShowInFolders(SelectedFilePaths(true), PlaylistOnNetwork);
}

void MainWindow::OnProperties() {
    sonvista::win::ShowProperties(Handle(), SelectedFilePaths(false), PlaylistOnNetwork);
}

void MainWindow::OnListBeginDrag(int row, POINT at) {
    sonvista::win::FileListBlocks blocks = SelectionBlocks();
    if (!blocks) return;
    POINT topLeft{};
    const sonvista::win::OwnedImageList image = List.CreateDragImage(row, topLeft);
    sonvista::win::DragFileList(Handle(), std::move(blocks), image.get(),
                                {at.x - topLeft.x, at.y - topLeft.y});
}

void MainWindow::OnDestroy() {
    // The keys are destroyed with the window.
    Application.SetAccelerators(nullptr, nullptr);
    // The checks stop before the window goes, and with them their use of the type icons.
    Load.Cancel();
    EndChecking();
    if (Look) Look->Cancel();
    LookUnderWay = false;
    if (LookTimer) KillTimer(Handle(), LookTimer);
    LookTimer = 0;
    RowsWithoutImage.clear();
    TypeIcons.reset();
    // Our own file list is taken away with the window.
    Clipboard.TakeBack(Handle());
}

void MainWindow::OnFindMissing() {
    std::size_t folderLength = 0;
    const std::wstring playlist = sonvista::win::FullPathOf(PlaylistPath, folderLength);
    FolderDialog.Title = L"Find missing files in these folders";
    FolderDialog.InitialDir = playlist.substr(0, folderLength);
    if (!FolderDialog.Execute(Handle())) return;
    LookFor(FolderDialog.Folders);
}

void MainWindow::LookFor(std::vector<std::wstring> folders) {
    if (!Look)
        Look = std::make_unique<sonvista::FileLook>(
            std::make_shared<sonvista::win::DiskFolderWalker>());
    std::vector<std::u16string> tops;
    tops.reserve(folders.size());
    for (const std::wstring& folder : folders)
        tops.emplace_back(folder.begin(), folder.end());
    Look->Start(std::move(tops));
    LookUnderWay = true;
    if (!LookTimer) LookTimer = SetTimer(Handle(), kLookTimerId, kLookEvery, nullptr);
    StatusShown = GetTickCount() - kStatusEvery;
    UpdateToolBar();
    OnLookProgress();
}

void MainWindow::StopLooking() {
    if (!LookUnderWay) return;
    Look->Cancel();
    LookUnderWay = false;
    // Nothing found is used: the rows stay as they were.
    ShowStatus();
    UpdateToolBar();
}

void MainWindow::OnLookProgress() {
    if (!RowsWithoutImage.empty()) {
        std::vector<std::size_t> rows;
        rows.swap(RowsWithoutImage);
        ImageRelinkedRows(rows);
        List.RedrawVisible();
    }
    if (LookUnderWay) {
        if (Look->Poll() == sonvista::FileLook::State::Looking) {
            const sonvista::LookProgress progress = Look->Progress();
            std::wstring folder(progress.folder.begin(), progress.folder.end());
            // "D:\Music", but "D:\".
            if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
                folder.pop_back();
            StatusBar.SetText(L"Looking in " + folder + L"\u2026 " + Grouped(progress.files) +
                              (progress.files == 1 ? L" file" : L" files"));
            return;
        }
        EndLook();
    }
    if (!LookUnderWay && RowsWithoutImage.empty() && LookTimer) {
        KillTimer(Handle(), LookTimer);
        LookTimer = 0;
    }
}

void MainWindow::EndLook() {
    LookUnderWay = false;
    const sonvista::FileLook::State state = Look->Poll();
    if (state != sonvista::FileLook::State::Done) {
        ShowStatus();
        UpdateToolBar();
        if (state == sonvista::FileLook::State::OutOfMemory)
            MessageBoxW(Handle(), L"There is not enough memory to look through these folders.",
                        L"Find missing files", MB_OK | MB_ICONWARNING);
        return;
    }
    sonvista::FoundFiles found;
    {
        const sonvista::ui::TWaitCursor wait;
        const std::unique_ptr<sonvista::FileIndex> index = Look->TakeIndex();
        if (index) found = sonvista::MatchMissing(PlaylistRows, *index, PlaylistOnNetwork);
    }
    if (!found.found.empty() && !PlaylistRows.Relink(found.found)) {
        ShowStatus();
        UpdateToolBar();
        MessageBoxW(Handle(), L"There is not enough memory to relink the entries found.",
                    L"Find missing files", MB_OK | MB_ICONWARNING);
        return;
    }
    std::vector<std::size_t> rows;
    rows.reserve(found.found.size());
    for (const sonvista::PlaylistStore::NewLocation& to : found.found)
        rows.push_back(to.row);
    ImageRelinkedRows(rows);
    Several = std::move(found.several);
    LocationsChanged();

    constexpr const wchar_t* kDot = L" \u00B7 ";
    FindStatus = L"Found " + Grouped(found.found.size()) + L" of " + Grouped(found.missing) +
                 (found.missing == 1 ? L" missing file" : L" missing files");
    if (!Several.empty())
        FindStatus += kDot + Grouped(Several.size()) + L" with several candidates";
    if (found.notFound > 0) FindStatus += kDot + Grouped(found.notFound) + L" not found";
    List.RedrawVisible();
    CountAtRest();
    UpdateToolBar();
}

void MainWindow::ImageRelinkedRows(const std::vector<std::size_t>& rows) {
    std::u16string location;
    for (const std::size_t row : rows) {
        // One taken back meanwhile has its image from before.
        if (row >= PlaylistRows.Count() || !PlaylistRows.Relinked(row)) continue;
        const std::size_t prefix = PlaylistRows.LocationText(row, location);
        const std::u16string_view extension =
            sonvista::TypeIconCache::ExtensionOf(std::u16string_view(location).substr(prefix));
        const int image = TypeCache.IndexOf(extension, location, *TypeIcons);
        if (image == sonvista::kIconPending) {
            PlaylistRows.SetImage(row, sonvista::kCheckingImage);
            RowsWithoutImage.push_back(row);
            continue;
        }
        PlaylistRows.SetImage(row, image);
    }
    if (!RowsWithoutImage.empty() && !LookTimer)
        LookTimer = SetTimer(Handle(), kLookTimerId, kLookEvery, nullptr);
}

int MainWindow::RowOverlay(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= View.Count()) return 0;
    if (!PlaylistRows.Relinked(View.RowAt(static_cast<std::size_t>(row)))) return 0;
    // The overlay's picture comes after the type icons, which move it along as they come.
    if (OverlayAfter != TypeCache.ExtCount()) {
        OverlayAfter = TypeCache.ExtCount();
        ImageList_SetOverlayImage(TypeImages.Handle(), OverlayAfter + 3, kRelinkedOverlay);
    }
    return kRelinkedOverlay;
}

const sonvista::SeveralFiles* MainWindow::CandidatesOf(std::size_t row) const {
    const auto at = std::lower_bound(
        Several.begin(), Several.end(), row,
        [](const sonvista::SeveralFiles& several, std::size_t r) { return several.row < r; });
    return at != Several.end() && at->row == row ? &*at : nullptr;
}

std::size_t MainWindow::RowWithCandidates() {
    if (Several.empty() || List.SelectedCount() != 1) return kNoRow;
    std::size_t selected = kNoRow;
    ForEachSelectedRow([&](std::size_t row) { selected = row; });
    if (selected == kNoRow || !CandidatesOf(selected) ||
        sonvista::app::KindOfRow(PlaylistRows, selected) != sonvista::app::RowKind::Missing)
        return kNoRow;
    return selected;
}

void MainWindow::OnChooseFile() {
    const std::size_t row = RowWithCandidates();
    const sonvista::SeveralFiles* several = row == kNoRow ? nullptr : CandidatesOf(row);
    if (!several || several->candidates.empty()) return;
    std::vector<std::wstring> paths;
    paths.reserve(several->candidates.size());
    for (const std::u16string& path : several->candidates)
        paths.emplace_back(path.begin(), path.end());
    const std::wstring& first = paths.front();
    const std::wstring name = first.substr(first.find_last_of(L"\\/") + 1);
    const int picked = ChooseFile(Handle(), name, paths);
    if (picked < 0) return;
    if (!PlaylistRows.Relink({{row, several->candidates[static_cast<std::size_t>(picked)]}})) {
        MessageBoxW(Handle(), L"There is not enough memory to relink the entry.", L"Choose file",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    ImageRelinkedRows({row});
    LocationsChanged();
    List.RedrawVisible();
    CountAtRest();
    UpdateToolBar();
}

void MainWindow::OnUndo() {
    if (!PlaylistRows.UndoRelink()) {
        MessageBoxW(Handle(), L"There is not enough memory to undo the last change.", L"Undo",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    // The store gives the rows their images and results back.
    LocationsChanged();
    List.RedrawVisible();
    CountAtRest();
    UpdateToolBar();
}

void MainWindow::LocationsChanged() {
    // A sort on the location, and a filter, look at the rows' new locations.
    if (View.Direction() != sonvista::SortDirection::None &&
        View.SortedOn() == sonvista::SortText::Location)
        SortRows(View.SortedOn(), View.Direction());
    if (Filter.HasWords()) OnFilterChanged();
}

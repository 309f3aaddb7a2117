#include "app/Main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <span>
#include <string>
#include <string_view>

#include "app/About.h"
#include "app/Author.h"
#include "core/dropfiles.h"
#include "res/resource.h"
#include "ui/application.h"

TMainForm* MainForm = nullptr;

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
constexpr TBounds kToolBar1{0, 0, 645, kToolBarHeight};
constexpr TBounds kStatusBar1{0, 371, 645, kStatusBarHeight};
constexpr TBounds kListView1{9, 48, 575, 297};
constexpr SIZE kToolBitmapSize{32, 32};  // the pictures' own size
constexpr SIZE kToolButtonSize{39, 38};
// The window is the list's size plus these margins (after scaling, so not scaled themselves).
constexpr int kWidthMargin = 30;
constexpr int kHeightMargin = 130;
constexpr COLORREF kToolBarMask = RGB(255, 0, 255);
// The small images: the placeholder, one icon per type met, then the globe of the entries not
// looked for on disk.
constexpr int kImagesAfterTypes = 1;

constexpr sonvista::ui::TMenuItemDef kMainMenu1[] = {
    {"&File", 0, true},              // File1
    {"&Open", ID_OPEN1, false},      // Open1
    {"&Exit", ID_EXIT1, false},      // Exit1
    {"&Help", 0, true},              // Help1
    {"&About", ID_ABOUT1, false},    // About1
    {"A&uthor", ID_AUTHOR1, false},  // Author1
};

constexpr sonvista::ui::TToolButtonDef kToolBar1Buttons[] = {
    {ID_TOOLBUTTON1, 0, true},   // ToolButton1: Open
    {ID_TOOLBUTTON3, 2, false},  // ToolButton3: Copy, enabled by a selection
};

constexpr sonvista::ui::TListColumnDef kListView1Columns[] = {
    {"Name", 200},
    {"Location", 365},
};

constexpr const char* kPlaylistFilter = "Winamp Files (*.m3u)|*.m3u|All Files (*.*)|*.*";
constexpr const char* kPlaylistDefaultExt = "*.m3u";
constexpr std::size_t kDropBufferStart = 40000;

// Posted to the main window at start; by the time it arrives the window is shown.
constexpr UINT WM_OPENSTARTPLAYLIST = WM_APP + 1;

// The full path of `path` (relative to the current directory), and the length of its folder
// part, last backslash included. As given, with no folder, when the system cannot complete it.
std::wstring FullPath(const std::wstring& path, std::size_t& folderLength) {
    folderLength = 0;
    std::u16string full;
    if (!sonvista::win::FullPathName(reinterpret_cast<const char16_t*>(path.c_str()), full))
        return path;
    // A path that ends in a backslash names a folder and has no file part.
    const std::size_t slash = full.find_last_of(u'\\');
    if (slash != std::u16string::npos && slash + 1 < full.size()) folderLength = slash + 1;
    return std::wstring(full.begin(), full.end());
}

// The first file of a drop, or empty when the drop names none.
std::wstring FirstDroppedFile(HDROP drop) {
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0) return {};
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring file(length + 1, L'\0');
    const UINT got = DragQueryFileW(drop, 0, file.data(), length + 1);
    file.resize(got <= length ? got : length);
    return file;
}

}  // namespace

TMainForm::TMainForm() {
    const HINSTANCE instance = Application.Instance();
    MainMenu1.Create(kMainMenu1);

    sonvista::ui::TFormParams form;
    form.ClassName = "TMainForm";
    form.Caption = "Sonvista";
    // Sizeable, with system menu and minimize box but no maximize box.
    form.Style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
    form.Left = kFormLeft;
    form.Top = kFormTop;
    form.Width = kFormWidth;
    form.Height = kFormHeight;
    form.Menu = MainMenu1.Handle();
    form.Icon = LoadIconA(instance, "MAINICON");
    form.SmallIcon = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    CreateHandle(form);
    MainMenu1.Attached();

    ImageList1.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 8);
    ImageList1.AddBitmap(IDB_PLACEHOLDER);
    // After the type icons, which go in before it: the picture of entries not looked for.
    ImageList1.AddBitmap(IDB_NOTASKED, kToolBarMask);
    ImageList2.Create(kToolBitmapSize.cx, kToolBitmapSize.cy, ILC_COLOR24 | ILC_MASK, 3, 0);
    ImageList2.AddBitmap(IDB_TOOLBAR, kToolBarMask);

    ToolBar1.Create(*this, kToolBar1, ID_TOOLBAR1, ImageList2.Handle(), kToolBitmapSize,
                    kToolButtonSize, kToolBar1Buttons);
    StatusBar1.Create(*this, kStatusBar1, ID_STATUSBAR1);
    // The form owns ImageList1 (LVS_SHAREIMAGELISTS); not a tab stop; no label editing. The
    // rows are PlaylistRows', which the list asks for.
    ListView1.Create(*this, kListView1, ID_LISTVIEW1, LVS_SHAREIMAGELISTS, WS_EX_CLIENTEDGE,
                     LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT, kListView1Columns);
    ListView1.OnKeyDown = [this](WORD& key) { ListView1KeyDown(&ListView1, key); };
    ListView1.OnKeyUp = [this](WORD& key) { ListView1KeyUp(&ListView1, key); };

    OpenDialog.Filter = kPlaylistFilter;
    OpenDialog.FilterIndex = 1;
    OpenDialog.DefaultExt = kPlaylistDefaultExt;

    TypeIcon = std::make_unique<sonvista::win::ShellTypeIcons>(instance, ImageList1.Handle(),
                                                               IDI_DOCUMENT, kImagesAfterTypes);
    PlaylistRows.SetAnsiDecoder(sonvista::win::DecodeAnsi);
    ListView1.SetImageLists(ImageList1.Handle(), ImageList1.Handle());
    CtrlDown = false;
    DropBuffer.resize(kDropBufferStart);
    // Files dropped anywhere on the window, the controls included, come to the window.
    DragAcceptFiles(Handle(), TRUE);

    RECT list{};
    GetWindowRect(ListView1.Handle(), &list);
    SetWidth(list.right - list.left + kWidthMargin);
    SetHeight(list.bottom - list.top + kHeightMargin);
    AlignBars();
}

TMainForm::~TMainForm() {
    DestroyHandle();
}

LRESULT TMainForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case ID_OPEN1:
                    Open1Click(this);
                    return 0;
                case ID_EXIT1:
                    Exit1Click(this);
                    return 0;
                case ID_ABOUT1:
                    About1Click(this);
                    return 0;
                case ID_AUTHOR1:
                    Author1Click(this);
                    return 0;
                case ID_TOOLBUTTON1:
                    if (ToolButton1.Enabled()) ToolButton1Click(&ToolButton1);
                    return 0;
                case ID_TOOLBUTTON3:
                    if (ToolButton3.Enabled()) ToolButton3Click(&ToolButton3);
                    return 0;
                default:
                    break;
            }
            break;

        case WM_NOTIFY: {
            // The list's notifications stop here; the others go back to their control.
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->hwndFrom != ListView1.Handle()) break;
            // The window is a Unicode window, so the list asks in UTF-16.
            if (header->code == LVN_GETDISPINFOW) {
                ListView1Data(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
                return 0;
            }
            // Typing in the list looks for a row by the start of its name.
            if (header->code == LVN_ODFINDITEMW)
                return ListView1Find(*reinterpret_cast<const NMLVFINDITEMW*>(lParam));
            // A row, every row (item -1) or a range of rows changed its selected state.
            if (ListView1.NoteSelection(*header)) {
                const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
                const bool single = header->code == LVN_ITEMCHANGED;
                ListView1SelectItem(&ListView1, single ? change->iItem : -1,
                                    single && (change->uNewState & LVIS_SELECTED) != 0);
                return 0;
            }
            // The rows carry nothing of ours: no notification per removed row is needed.
            if (header->code == LVN_DELETEALLITEMS) return TRUE;
            return 0;
        }

        case WM_SIZE:
            AlignBars();
            break;

        case WM_DESTROY:
            FormDestroy(this);
            break;

        case WM_DROPFILES:
            FormDropFiles(this, reinterpret_cast<HDROP>(wParam));
            return 0;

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

void TMainForm::AlignBars() {
    if (!ToolBar1.Handle() || !StatusBar1.Handle()) return;
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int toolBarHeight = Application.Scale(kToolBarHeight);
    const int statusBarHeight = Application.Scale(kStatusBarHeight);
    ToolBar1.SetBounds(0, 0, width, toolBarHeight);
    StatusBar1.SetBounds(0, height - statusBarHeight, width, statusBarHeight);
}

void TMainForm::ToolButton1Click(sonvista::ui::TObject* /*Sender*/) {
    // The list is emptied before the dialog: a cancelled dialog leaves it empty.
    ClearList();
    if (!OpenDialog.Execute(Handle())) return;
    // Opened as from outside: the dialog does not always leave the playlist's folder current.
    OpenPlaylistPath(OpenDialog.FileName);
}

void TMainForm::ClearList() {
    // Emptying the list unselects its rows, which the list does not report, so Copy is told
    // here.
    const bool hadSelection = ListView1.SelectedCount() > 0;
    ListView1.Clear();
    PlaylistRows.Clear();
    if (hadSelection) ListView1SelectItem(&ListView1, -1, false);
}

void TMainForm::OpenPlaylistPath(const std::wstring& path) {
    ClearList();
    std::size_t folderLength = 0;
    const std::wstring full = FullPath(path, folderLength);
    // Driveless locations resolve beside the playlist. A folder the system refuses to make
    // current leaves the current one; the load goes on.
    if (folderLength > 0) SetCurrentDirectoryW(full.substr(0, folderLength).c_str());
    LoadPlaylistFile(full);
}

void TMainForm::OpenWhenShown(std::wstring path) {
    StartPlaylist = std::move(path);
    PostMessageW(Handle(), WM_OPENSTARTPLAYLIST, 0, 0);
}

void TMainForm::FormDropFiles(sonvista::ui::TObject* /*Sender*/, HDROP Drop) {
    std::wstring first;
    {
        // The drop's file list is released before the load, which may show an error box.
        const sonvista::win::OwnedDrop drop(Drop);
        if (IsWindowEnabled(Handle())) first = FirstDroppedFile(Drop);
    }
    if (!first.empty()) OpenPlaylistPath(first);
}

void TMainForm::LoadPlaylistFile(const std::wstring& path) {
    sonvista::win::PlaylistFile PlaylistFile = sonvista::win::PlaylistFile::Open(path);
    if (!PlaylistFile) {
        // The text is the program's own, broken English included: it stays word for word.
        MessageBoxA(Handle(), "Can't opened File!", "Error", MB_OK | MB_ICONERROR);
        return;
    }

    const sonvista::ui::TWaitCursor wait;
    const std::u16string_view widePath(reinterpret_cast<const char16_t*>(path.data()), path.size());
    const sonvista::LoadResult result = sonvista::LoadPlaylist(
        PlaylistFile, widePath, Playlist, ExtCache, PlaylistRows, FileProbe, *TypeIcon, Probes);
    const int count = static_cast<int>(PlaylistRows.Count());
    ListView1.SetCount(count);
    // The rows read before memory ran out stay listed; the load stops with that message.
    if (result == sonvista::LoadResult::StoreFull)
        throw sonvista::ui::Exception("Not enough memory to list more entries");
}

int TMainForm::ListView1Find(const NMLVFINDITEMW& find) const {
    // The text looked for, and each name as shown, compared as the list compares its own
    // rows: ignoring case.
    if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz) return -1;
    const std::wstring wanted = find.lvfi.psz;
    const bool partial = (find.lvfi.flags & LVFI_PARTIAL) != 0;
    const auto count = static_cast<int>(PlaylistRows.Count());
    if (count == 0) return -1;
    // A name longer than the text looked for can only match its start.
    const std::size_t room = partial ? 2 * wanted.size() + 2 : std::size_t{1} << 16;
    std::wstring shown(room, L'\0');
    const int start = find.iStart < 0 || find.iStart >= count ? 0 : find.iStart;
    const int rounds = (find.lvfi.flags & LVFI_WRAP) ? count : count - start;
    for (int i = 0; i < rounds; ++i) {
        const int item = (start + i) % count;
        PlaylistRows.CellText(static_cast<std::size_t>(item), 0,
                              reinterpret_cast<char16_t*>(shown.data()), room);
        const std::size_t n = std::wcslen(shown.c_str());
        if (partial ? n < wanted.size() : n != wanted.size()) continue;
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, shown.c_str(),
                           static_cast<int>(wanted.size()), wanted.c_str(),
                           static_cast<int>(wanted.size())) == CSTR_EQUAL)
            return item;
    }
    return -1;
}

void TMainForm::ListView1Data(NMLVDISPINFOW& info) const {
    LVITEMW& item = info.item;
    if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= PlaylistRows.Count()) return;
    const auto row = static_cast<std::size_t>(item.iItem);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        PlaylistRows.CellText(row, item.iSubItem, reinterpret_cast<char16_t*>(item.pszText),
                              static_cast<std::size_t>(item.cchTextMax));
    if (item.mask & LVIF_IMAGE) {
        const int image = PlaylistRows.Image(row);
        item.iImage = image == sonvista::kNotAskedImage ? ExtCache.ExtCount() + 1 : image;
    }
}

void TMainForm::Open1Click(sonvista::ui::TObject* /*Sender*/) {
    ToolButton1Click(this);
}

void TMainForm::Exit1Click(sonvista::ui::TObject* /*Sender*/) {
    Close();
}

void TMainForm::About1Click(sonvista::ui::TObject* /*Sender*/) {
    ShowCentred(*Form1);
}

void TMainForm::Author1Click(sonvista::ui::TObject* /*Sender*/) {
    ShowCentred(*Form2);
}

void TMainForm::ShowCentred(sonvista::ui::TForm& dialog) {
    dialog.SetTop(Top() + Height() / 2 - dialog.Height() / 2);
    dialog.SetLeft(Left() + Width() / 2 - dialog.Width() / 2);
    dialog.ShowModal();
}

void TMainForm::ListView1SelectItem(sonvista::ui::TObject* /*Sender*/, int /*Item*/,
                                    bool /*Selected*/) {
    ToolButton3.SetEnabled(ListView1.SelectedCount() >= 1);
}

void TMainForm::ListView1KeyDown(sonvista::ui::TObject* /*Sender*/, WORD& Key) {
    // Control is latched on purpose: only its release in the list clears it, so after a release
    // elsewhere a bare C or A still copies or selects all.
    if (Key == VK_CONTROL) CtrlDown = true;
    if (LOBYTE(Key) == 'C' && CtrlDown) {
        if (ToolButton3.Enabled()) ToolButton3Click(this);
    }
    if (LOBYTE(Key) == 'A' && CtrlDown) ListView1.SelectAll();
}

void TMainForm::ListView1KeyUp(sonvista::ui::TObject* /*Sender*/, WORD& Key) {
    if (Key == VK_CONTROL) CtrlDown = false;
}

void TMainForm::ToolButton3Click(sonvista::ui::TObject* /*Sender*/) {
    // The selected rows' locations in list order, in UTF-16, each followed by a zero unit. The
    // rows come from the selection the list reported; should that ever disagree with the
    // list's own count, the list is asked row by row. A location relative to a current directory
    // goes in as the full path of the file the row stands for, resolved as the existence test
    // resolved it: the program that takes the list has current directories of its own.
    std::size_t T = 0;
    std::u16string full;
    auto stage = [&](int item) {
        const std::size_t start = T;
        // A stream or a device is no file: it is left out.
        if (!PlaylistRows.CopyText(static_cast<std::size_t>(item), DropBuffer, T)) return;
        DropBuffer[T] = 0;
        if (sonvista::NeedsFullPath(std::u16string_view(DropBuffer.data() + start, T - start)) &&
            sonvista::win::FullPathName(DropBuffer.data() + start, full)) {
            if (DropBuffer.size() < start + full.size() + 1)
                DropBuffer.resize(std::max(DropBuffer.size() * 2, start + full.size() + 1));
            std::copy(full.begin(), full.end(),
                      DropBuffer.begin() + static_cast<std::ptrdiff_t>(start));
            T = start + full.size();
        }
        DropBuffer[T++] = 0;
    };
    const int selected = ListView1.SelectedCount();
    const auto rows = static_cast<int>(PlaylistRows.Count());

    if (ListView1.Selection().Count() == static_cast<std::size_t>(selected)) {
        ListView1.Selection().ForEachRange([&](int from, int to) {
            for (int item = from; item <= to && item < rows; ++item)
                stage(item);
        });
    } else {
        int item = -1;
        for (int left = selected; left > 0; --left) {
            item = ListView1.NextSelected(item);
            if (item < 0 || item >= rows) break;
            stage(item);
        }
    }

    // A block that never reached the clipboard is still ours: it goes before the next one.
    UnplacedDrop.reset();
    UnplacedDrop.reset(
        sonvista::win::BuildDropBlock(std::span<const char16_t>(DropBuffer.data(), T)));
    if (!UnplacedDrop) {
        // Deliberately in Russian and owned by no window, as the program has always shown it;
        // wide, so the text reads right whatever the code page.
        MessageBoxW(nullptr, L"Не удалось выделить память!", L"Error", MB_OK);
        return;
    }

    if (OpenClipboard(Handle())) {
        EmptyClipboard();
        DropPlaced = SetClipboardData(CF_HDROP, UnplacedDrop.get()) != nullptr;
        if (DropPlaced) UnplacedDrop.release();  // the system's now
        CloseClipboard();
        // The clipboard holds our file list until this number changes.
        DropSequence = GetClipboardSequenceNumber();
    }
}

void TMainForm::FormDestroy(sonvista::ui::TObject* /*Sender*/) {
    TypeIcon.reset();
    // Our own file list is taken away with the window; whatever another program put on the
    // clipboard, over it or beside it, stays. The owner is still this window, or none: some
    // systems let go of a window's ownership just before its WM_DESTROY, which changes nothing
    // on the clipboard. Any change by anyone changes the sequence number.
    const HWND owner = GetClipboardOwner();
    const bool ours = DropPlaced && (owner == Handle() || owner == nullptr) &&
                      GetClipboardSequenceNumber() == DropSequence;
    if (ours && OpenClipboard(Handle())) {
        EmptyClipboard();
        CloseClipboard();
    }
}

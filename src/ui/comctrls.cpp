/*
 * Wraps three common controls (the toolbar, the status bar and an owner-data report list) in their
 * TWinControl classes. Each Create makes the window through CreateControl and then sets it up with
 * messages. The parent reflects each notification back as CN_NOTIFY into the control's WndProc. In
 * the list, Notify turns notifications into the On... events and, through NoteSelection, keeps
 * selection_ in step with the list's own selection. Clicks and keys that may change many rows'
 * selection run inside a TListViewUpdate, so drawing stays stopped; SelectWhere sets quiet_ so
 * that OnSelectionChanged is raised once rather than once per row.
 */
#include "ui/comctrls.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>

#include "ui/application.h"

namespace sonvista::ui {

namespace {

// Packs cx into the low word and cy into the high word, each cut to 16 bits, so a value above
// 65535 wraps; for 16 and 15 the result is 0x000F0010.
LPARAM MakeSize(int cx, int cy) {
    return MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy));
}

}  // namespace

// --- TToolBar ---

void TToolBar::Create(TForm& parent, const TBounds& bounds, int id, HIMAGELIST images,
                      SIZE bitmapSize, SIZE buttonSize, std::span<const TToolButtonDef> buttons) {
    // Classic raised buttons (no TBSTYLE_FLAT); the form places and sizes the bar.
    CreateControl(parent, TOOLBARCLASSNAMEA, "",
                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
                  bounds, id, true);
    const HWND h = Handle();
    UseClassicLook(h);
    // The toolbar must know the TBBUTTON size before any button is added in the call further down.
    SendMessageA(h, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(h, TB_SETBITMAPSIZE, 0, MakeSize(bitmapSize.cx, bitmapSize.cy));
    SendMessageA(h, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));

    std::vector<TBBUTTON> table;
    table.reserve(buttons.size());
    for (const TToolButtonDef& def : buttons) {
        TBBUTTON b{};
        b.iBitmap = def.ImageIndex;
        b.idCommand = def.Id;
        b.fsState = def.Enabled ? TBSTATE_ENABLED : 0;
        b.fsStyle = TBSTYLE_BUTTON;
        b.iString = -1;  // no caption
        table.push_back(b);
    }
    // Adds all the buttons in one message. The button size is set after this and is scaled; with a
    // 16-pixel text height, 23 layout units become 23 * 16 / 13, about 28 pixels.
    SendMessageA(h, TB_ADDBUTTONSA, table.size(), reinterpret_cast<LPARAM>(table.data()));
    SendMessageA(h, TB_SETBUTTONSIZE, 0,
                 MakeSize(Application.Scale(buttonSize.cx), Application.Scale(buttonSize.cy)));
}

bool TToolBar::ButtonEnabled(int id) const {
    return Perform(TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0) != 0;
}

void TToolBar::EnableButton(int id, bool enabled) {
    // The low word of lParam carries the enabled flag.
    Perform(TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(enabled, 0));
}

LRESULT TToolBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // CN_NOTIFY is the parent's reflected WM_NOTIFY. Any other notification code gets 0, which
    // means the default drawing.
    if (msg == CN_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != NM_CUSTOMDRAW) return 0;
        // Each button gets its raised frame after it is drawn. Windows' classic toolbar has
        // drawn the same frame already; a themed one (Wine themes it whatever is asked) has
        // drawn none.
        const auto* draw = reinterpret_cast<const NMTBCUSTOMDRAW*>(lParam);
        // Asking for item notifications at prepaint, and for a postpaint notification at each
        // item's prepaint, is what brings CDDS_ITEMPOSTPAINT for every button, so the frame is
        // drawn on top of the finished button.
        switch (draw->nmcd.dwDrawStage) {
            case CDDS_PREPAINT:
                return CDRF_NOTIFYITEMDRAW;
            case CDDS_ITEMPREPAINT:
                return CDRF_NOTIFYPOSTPAINT;
            case CDDS_ITEMPOSTPAINT:
                DrawButtonFrame(*draw);
                return CDRF_DODEFAULT;
            default:
                return CDRF_DODEFAULT;
        }
    }
    return TWinControl::WndProc(msg, wParam, lParam);
}

void TToolBar::DrawButtonFrame(const NMTBCUSTOMDRAW& draw) {
    const UINT state = draw.nmcd.uItemState;
    const bool inactive = (state & (CDIS_DISABLED | CDIS_INDETERMINATE)) != 0;
    // A disabled or indeterminate button is never drawn sunk, even when it is checked or pressed.
    const bool pressed = !inactive && (state & (CDIS_SELECTED | CDIS_CHECKED)) != 0;
    RECT r = draw.nmcd.rc;
    if (pressed) {
        DrawEdge(draw.nmcd.hdc, &r, EDGE_SUNKEN, BF_RECT);
    } else {
        DrawEdge(draw.nmcd.hdc, &r, EDGE_RAISED, BF_SOFT | BF_RECT);
    }
}

// --- TStatusBar ---

void TStatusBar::Create(TForm& parent, const TBounds& bounds, int id) {
    CreateControl(parent, STATUSCLASSNAMEA, "",
                  WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
                  bounds, id, false);
    UseClassicLook(Handle());
}

void TStatusBar::SetText(const std::wstring& text) {
    // A bar with no panels takes its text as part 0. The W message is needed because the text is
    // UTF-16.
    SendMessageW(Handle(), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// --- TListView ---

void TListView::Create(TForm& parent, const TBounds& bounds, int id, DWORD style, DWORD exStyle,
                       DWORD listExStyle, std::span<const TListColumnDef> columns) {
    // LVS_OWNERDATA is always added, so the list stores no rows and asks through LVN_GETDISPINFOW
    // for everything it shows.
    CreateControl(parent, WC_LISTVIEWA, "",
                  WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | style, exStyle, bounds, id,
                  true);
    const HWND h = Handle();
    UseClassicLook(h);
    // The header is a separate child window and needs its own call.
    UseClassicLook(reinterpret_cast<HWND>(Perform(LVM_GETHEADER, 0, 0)));
    // Mask and value are the same, so exactly these extended styles are set and the others are
    // left as they were.
    Perform(LVM_SETEXTENDEDLISTVIEWSTYLE, listExStyle, listExStyle);
    int index = 0;
    for (const TListColumnDef& def : columns) {
        // The caption must outlive the insert message, because pszText points into it; data()
        // gives the non-const pointer the field needs.
        std::wstring caption = WideOf(def.Caption);
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = Application.Scale(def.Width);
        column.pszText = caption.data();
        column.iSubItem = index;
        // Columns are inserted at the end in order, so the index serves both as position and as
        // subitem number.
        Perform(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
        ++index;
    }
}

void TListView::SetImageLists(HIMAGELIST small, HIMAGELIST large) {
    Perform(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    Perform(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
}

void TListView::UseOverlays() {
    // With the overlay bits in the callback mask, the list asks for them through LVN_GETDISPINFOW
    // with LVIF_STATE, which Notify answers from OnGetOverlay.
    Perform(LVM_SETCALLBACKMASK, LVIS_OVERLAYMASK, 0);
}

int TListView::Count() const {
    return static_cast<int>(Perform(LVM_GETITEMCOUNT, 0, 0));
}

int TListView::SelectedCount() const {
    return static_cast<int>(Perform(LVM_GETSELECTEDCOUNT, 0, 0));
}

const SelectedRows& TListView::Selection() {
    const int selected = SelectedCount();
    // The cache is rebuilt only when its count differs from the list's count. For example, if the
    // list says 3 and the cache holds 2, the cache is cleared and three LVM_GETNEXTITEM calls,
    // starting from -1, fill it.
    if (selection_.Count() != static_cast<std::size_t>(selected)) {
        selection_.Clear();
        int item = -1;
        for (int left = selected; left > 0; --left) {
            item = static_cast<int>(
                Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(LVNI_SELECTED, 0)));
            // The walk stops early if the list runs out of selected rows before the count does.
            if (item < 0) break;
            selection_.Set(item, item, true);
        }
    }
    return selection_;
}

void TListView::SetCount(int count) {
    // The list reports no selection change when its rows go; the record of them goes too.
    selection_.Clear();
    Perform(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
}

void TListView::RedrawVisible() {
    const int count = Count();
    if (count == 0) return;
    const auto top = static_cast<int>(Perform(LVM_GETTOPINDEX, 0, 0));
    // A row partly in sight at the bottom is not counted per page.
    const int last =
        std::min(count - 1, top + static_cast<int>(Perform(LVM_GETCOUNTPERPAGE, 0, 0)));
    Perform(LVM_REDRAWITEMS, static_cast<WPARAM>(top), last);
}

void TListView::Clear() {
    // Emptying the list unselects its rows, which the list does not report.
    const bool hadSelection = SelectedCount() > 0;
    {
        TListViewUpdate update(*this);
        selection_.Clear();
        Perform(LVM_DELETEALLITEMS, 0, 0);
    }
    if (hadSelection && OnSelectionChanged) OnSelectionChanged();
}

void TListView::SelectAll() {
    if (Count() == 0) return;
    TListViewUpdate update(*this);
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    // Index -1 applies the state to every row at once.
    Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
}

void TListView::SelectWhere(const std::function<bool(int row)>& selected) {
    const int count = Count();
    {
        TListViewUpdate update(*this);
        // Each row's change still reaches NoteSelection, so selection_ stays right, but no event
        // is raised until the single one at the end.
        quiet_ = true;
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED;
        state.state = 0;
        // First every row is unselected, then each row the predicate accepts is selected; the
        // count was read before any of this.
        Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        state.state = LVIS_SELECTED;
        for (int row = 0; row < count; ++row) {
            if (selected(row))
                Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                        reinterpret_cast<LPARAM>(&state));
        }
        quiet_ = false;
    }
    if (OnSelectionChanged) OnSelectionChanged();
}

void TListView::InvertSelection() {
    std::vector<bool> was(static_cast<std::size_t>(Count()));
    Selection().ForEachRange([&](int from, int to) {
        // Ranges past the current count are ignored, so the vector is never read or written out of
        // bounds.
        for (int row = from; row <= to && row < static_cast<int>(was.size()); ++row)
            was[static_cast<std::size_t>(row)] = true;
    });
    SelectWhere([&](int row) { return !was[static_cast<std::size_t>(row)]; });
}

int TListView::FocusedRow() const {
    return static_cast<int>(
        Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_FOCUSED, 0)));
}

void TListView::FocusRow(int row) {
    // A row outside 0 to Count() - 1 is ignored.
    if (row < 0 || row >= Count()) return;
    LVITEMA state{};
    state.stateMask = LVIS_FOCUSED;
    state.state = LVIS_FOCUSED;
    Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    // FALSE asks for the whole row to be in sight, not just part of it.
    Perform(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void TListView::SetSortArrow(int column, int direction) {
    const auto header = reinterpret_cast<HWND>(Perform(LVM_GETHEADER, 0, 0));
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // The format is read and written back, so only the sort bits change; a direction of 0
        // leaves every column without an arrow.
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column && direction > 0) item.fmt |= HDF_SORTUP;
        if (i == column && direction < 0) item.fmt |= HDF_SORTDOWN;
        SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

void TListView::ContextMenu(WPARAM wParam, LPARAM lParam) {
    // Right-clicking the header sends its own HWND, which is not the list's, so no menu opens.
    if (!OnContextMenu || reinterpret_cast<HWND>(wParam) != Handle()) return;  // the header's
    // -1 is what WM_CONTEXTMENU carries when the request comes from the keyboard.
    if (lParam == -1) {
        // From the keyboard: at the focused row, brought into sight, when rows are selected.
        int row = SelectedCount() > 0 ? FocusedRow() : -1;
        // If the focused row is not selected, the first selected row is used instead.
        if (row >= 0 &&
            !(Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED))
            row = static_cast<int>(
                Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
        // With no row, the menu opens 8 layout units in from the list's top left corner.
        POINT at{Application.Scale(8), Application.Scale(8)};
        if (row >= 0) {
            Perform(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
            RECT r{};
            // LVM_GETITEMRECT reads rc.left on input as the part of the row to measure, here the
            // label.
            r.left = LVIR_LABEL;
            if (Perform(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
                at = {r.left + Application.Scale(8), r.bottom};
        }
        ClientToScreen(Handle(), &at);
        OnContextMenu(at, row);
        return;
    }
    // Mouse coordinates arrive in screen space; the point stays in screen space for the event and
    // is converted to client space only for the hit test.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    LVHITTESTINFO hit{};
    hit.pt = at;
    ScreenToClient(Handle(), &hit.pt);
    int row = static_cast<int>(Perform(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // A hit counts only when it is on a row's content and the index is inside the count.
    if (row >= Count() || !(hit.flags & LVHT_ONITEM)) row = -1;
    if (row >= 0 &&
        !(Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED))
        SelectOnly(row);
    OnContextMenu(at, row);
}

void TListView::SelectOnly(int row) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    // Every row is unselected; then the row is selected and focused, and it becomes the selection
    // mark, so a following Shift range starts from it.
    Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    Perform(LVM_SETSELECTIONMARK, 0, row);
}

win::OwnedImageList TListView::CreateDragImage(int row, POINT& topLeft) const {
    // Zeroed before the list fills it.
    topLeft = {};
    return win::OwnedImageList(reinterpret_cast<HIMAGELIST>(Perform(
        LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&topLeft))));
}

LRESULT TListView::Notify(NMHDR& header) {
    switch (header.code) {
        // The window is a Unicode window, so the list asks in UTF-16.
        case LVN_GETDISPINFOW: {
            // NMHDR is the first member of NMLVDISPINFOW, so the header can be cast to the whole
            // structure.
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
            if (item.iItem < 0 || item.iItem >= Count()) return 0;
            // Text is asked for only when there is a buffer of at least one unit, which keeps
            // OnGetText's rule that room is at least 1.
            if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0 && OnGetText)
                OnGetText(item.iItem, item.iSubItem, item.pszText,
                          static_cast<std::size_t>(item.cchTextMax));
            if ((item.mask & LVIF_IMAGE) && OnGetImage) item.iImage = OnGetImage(item.iItem);
            if ((item.mask & LVIF_STATE) && (item.stateMask & LVIS_OVERLAYMASK) && OnGetOverlay) {
                // Only the overlay bits are replaced. INDEXTOOVERLAYMASK moves the 1 to 15 index
                // into bits 8 to 11, so overlay 2 becomes 0x200.
                item.state = (item.state & ~LVIS_OVERLAYMASK) |
                             INDEXTOOVERLAYMASK(static_cast<UINT>(OnGetOverlay(item.iItem)));
            }
            return 0;
        }
        case LVN_ODFINDITEMW:
            return FindRow(reinterpret_cast<const NMLVFINDITEMW&>(header));
        case LVN_BEGINDRAG: {
            const auto& drag = reinterpret_cast<const NMLISTVIEW&>(header);
            if (drag.iItem < 0 || drag.iItem >= Count()) return 0;
            {
                // The click that starts a drag may have stopped the drawing (SelectsInBulk); it
                // goes on during the drag.
                const TListViewUpdate update(*this);
                // The row is selected alone inside the update scope; OnBeginDrag runs only after
                // drawing has resumed.
                if (!(Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(drag.iItem), LVIS_SELECTED) &
                      LVIS_SELECTED))
                    SelectOnly(drag.iItem);
            }
            if (OnBeginDrag) OnBeginDrag(drag.iItem, drag.ptAction);
            return 0;
        }
        case LVN_COLUMNCLICK:
            if (OnColumnClick) OnColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
            return 0;
        case LVN_ITEMACTIVATE:
            if (OnActivate) OnActivate();
            return 0;
        // The rows carry nothing of the list's: no notification per removed row is needed.
        case LVN_DELETEALLITEMS:
            // TRUE tells the list not to send a deletion notice for each row.
            return TRUE;
        default:
            // Every other code goes to NoteSelection; quiet_ holds back the event only, not the
            // bookkeeping.
            if (NoteSelection(header) && OnSelectionChanged && !quiet_) OnSelectionChanged();
            return 0;
    }
}

int TListView::FindRow(const NMLVFINDITEMW& find) const {
    // Only string searches are answered; with no OnGetText nothing can be compared.
    if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz || !OnGetText)
        return -1;
    const std::wstring wanted = find.lvfi.psz;
    const bool partial = (find.lvfi.flags & LVFI_PARTIAL) != 0;
    const int count = Count();
    if (count == 0) return -1;
    // A caption longer than the text looked for can only match its start.
    const std::size_t room = partial ? 2 * wanted.size() + 2 : std::size_t{1} << 16;
    std::wstring shown(room, L'\0');
    // A start outside the rows falls back to row 0.
    const int start = find.iStart < 0 || find.iStart >= count ? 0 : find.iStart;
    // With LVFI_WRAP every row is visited once, going round past the end; without it only rows
    // from start to the end are visited. With 10 rows and start 7, the order is 7, 8, 9, 0 to 6
    // with wrap, and 7, 8, 9 without.
    const int rounds = (find.lvfi.flags & LVFI_WRAP) ? count : count - start;
    for (int i = 0; i < rounds; ++i) {
        const int item = (start + i) % count;
        OnGetText(item, 0, shown.data(), room);
        const std::size_t n = std::wcslen(shown.c_str());
        // A partial search skips captions shorter than the typed text; an exact one skips any
        // caption whose length differs.
        if (partial ? n < wanted.size() : n != wanted.size()) continue;
        // Only the first wanted.size() units of the caption are compared, case ignored, by the
        // user's locale.
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, shown.c_str(),
                           static_cast<int>(wanted.size()), wanted.c_str(),
                           static_cast<int>(wanted.size())) == CSTR_EQUAL)
            return item;
    }
    return -1;
}

bool TListView::NoteSelection(const NMHDR& header) {
    if (header.code == LVN_ITEMCHANGED) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (!(change.uChanged & LVIF_STATE)) return false;
        const bool selected = (change.uNewState & LVIS_SELECTED) != 0;
        // For all rows at once (-1) the old state means nothing; the new one is what they have.
        if (change.iItem == -1) {
            selection_.SetAll(Count(), selected);
            return true;
        }
        // Changes that leave the selected bit alone, such as focus moves, are not selection
        // changes.
        if (!((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) return false;
        selection_.Set(change.iItem, change.iItem, selected);
        return true;
    }
    if (header.code == LVN_ODSTATECHANGED) {
        const auto& change = reinterpret_cast<const NMLVODSTATECHANGE&>(header);
        if (!((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) return false;
        // A ranged change covers iFrom to iTo inclusive.
        selection_.Set(change.iFrom, change.iTo, (change.uNewState & LVIS_SELECTED) != 0);
        return true;
    }
    return false;
}

void TListView::BeginUpdate() {
    Perform(WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
    // Turning drawing back on does not repaint by itself; the invalidation, with erase, does.
    Perform(WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

namespace {

// Keys that move the focus: with Shift they select the range they move over, without it they
// unselect every other row.
bool MovesFocus(WPARAM key) {
    switch (key) {
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
            return true;
        default:
            return false;
    }
}

// Below this many selected rows, unselecting them costs nothing worth a repaint of the list.
constexpr int kFewRows = 64;

}  // namespace

bool TListView::SelectsInBulk(UINT msg, WPARAM wParam) const {
    bool shift = false;
    switch (msg) {
        case WM_KEYDOWN:
            // A modifier key pressed alone changes no selection.
            if (wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU) return false;
            // Besides the keys that move the focus, Space and typing a name's first letters
            // select one row and unselect the others.
            shift = MovesFocus(wParam) && GetKeyState(VK_SHIFT) < 0;
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            shift = (wParam & MK_SHIFT) != 0;
            break;
        case WM_CHAR:
        case WM_LBUTTONDBLCLK:
        // A plain click on a row that is already selected unselects the others only when the
        // button comes up (until then it may start a drag).
        case WM_LBUTTONUP:
            break;
        default:
            return false;
    }
    // A plain selecting action is bulk only when more than kFewRows rows are selected. With 10
    // selected, a plain click runs normally; with 100, it runs with drawing stopped.
    return shift || SelectedCount() > kFewRows;
}

bool TListView::SelectsRange(UINT msg, WPARAM wParam) {
    // Ctrl with Shift adds a range to the old selection instead of replacing it, so it is
    // excluded.
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN)
        return (wParam & MK_SHIFT) && !(wParam & MK_CONTROL);
    return msg == WM_KEYDOWN && MovesFocus(wParam) && GetKeyState(VK_SHIFT) < 0 &&
           GetKeyState(VK_CONTROL) >= 0;
}

void TListView::UnselectFew() {
    const int selected = SelectedCount();
    if (selected == 0 || selected > kFewRows) return;
    // If the cache disagrees with the list's count, the rows it names cannot be relied on, so
    // nothing is unselected.
    if (selection_.Count() != static_cast<std::size_t>(selected)) return;
    int rows[kFewRows];
    int n = 0;
    // At most kFewRows indices fit in the array; n never passes that bound.
    selection_.ForEachRange([&](int from, int to) {
        for (int item = from; item <= to && n < kFewRows; ++item)
            rows[n++] = item;
    });
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    for (int i = 0; i < n; ++i)
        Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(rows[i]), reinterpret_cast<LPARAM>(&state));
}

LRESULT TListView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case CN_NOTIFY:
            // Reflected notifications are handled by Notify only and never reach the base class.
            return Notify(*reinterpret_cast<NMHDR*>(lParam));
        case WM_CONTEXTMENU:
            ContextMenu(wParam, lParam);
            return 0;
        default:
            break;
    }
    // Shift+F10 and the menu key ask for the context menu as they go down; their release is
    // the list's no more (F10 alone would then open the menu bar).
    const bool menuKey = wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0);
    if (menuKey && (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN)) {
        // The list's own handle passes ContextMenu's window check, and -1 takes the keyboard path.
        ContextMenu(reinterpret_cast<WPARAM>(Handle()), -1);
        return 0;
    }
    if (menuKey && (msg == WM_KEYUP || msg == WM_SYSKEYUP)) return 0;
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
            // A handler may change the key, and the changed key is passed on in wParam; setting it
            // to 0 swallows the message.
            const auto& handler = down ? OnKeyDown : OnKeyUp;
            if (handler) {
                WORD key = LOWORD(wParam);
                handler(key);
                if (key == 0) return 0;
                wParam = key;
            }
            break;
        }
        default:
            break;
    }
    // The whole default handling runs with drawing stopped, and the destructor redraws once when
    // it returns. UnselectFew runs first, so the list finds no selected rows to clear.
    if (SelectsInBulk(msg, wParam)) {
        TListViewUpdate update(*this);
        if (SelectsRange(msg, wParam)) UnselectFew();
        return TWinControl::WndProc(msg, wParam, lParam);
    }
    return TWinControl::WndProc(msg, wParam, lParam);
}

}  // namespace sonvista::ui

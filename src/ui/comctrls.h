// The common controls the program uses: toolbar and its buttons, status bar, report list.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/selection.h"
#include "platform/handles.h"
#include "ui/controls.h"

namespace sonvista::ui {

// One toolbar button: its command id, its image in the toolbar's image list, its start state.
struct TToolButtonDef {
    int Id;
    int ImageIndex;
    bool Enabled;
};

// Raised buttons without captions; it places itself nowhere (its form does).
class TToolBar : public TWinControl {
  public:
    // `buttonSize` is in layout units; `bitmapSize` is the images' own size and is not scaled.
    void Create(TForm& parent, const TBounds& bounds, int id, HIMAGELIST images, SIZE bitmapSize,
                SIZE buttonSize, std::span<const TToolButtonDef> buttons);

    bool ButtonEnabled(int id) const;
    void EnableButton(int id, bool enabled);

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    static void DrawButtonFrame(const NMTBCUSTOMDRAW& draw);
};

// A button of a toolbar, known by its command id.
class TToolButton {
  public:
    TToolButton(TToolBar& toolBar, int id) noexcept : toolBar_(toolBar), id_(id) {}
    bool Enabled() const { return toolBar_.ButtonEnabled(id_); }
    void SetEnabled(bool enabled) { toolBar_.EnableButton(id_, enabled); }

  private:
    TToolBar& toolBar_;
    int id_;
};

// A status bar with a size grip and no panels; it places itself nowhere (its form does).
class TStatusBar : public TWinControl {
  public:
    void Create(TForm& parent, const TBounds& bounds, int id);
    // What the bar says; empty says nothing.
    void SetText(const std::wstring& text);
};

// One column of a report list: caption and width in layout units.
struct TListColumnDef {
    const char* Caption;
    int Width;
};

// A report list whose rows live with its owner (LVS_OWNERDATA): the list keeps the count and
// which rows are selected, and asks its owner for what it shows through its events. It handles
// its own notifications.
class TListView : public TWinControl {
  public:
    // A report list with these columns; `style` and `exStyle` add to WS_CHILD | WS_VISIBLE |
    // LVS_REPORT | LVS_OWNERDATA, `listExStyle` are the list's own extended styles.
    void Create(TForm& parent, const TBounds& bounds, int id, DWORD style, DWORD exStyle,
                DWORD listExStyle, std::span<const TListColumnDef> columns);

    void SetImageLists(HIMAGELIST small, HIMAGELIST large);
    // From now on the list asks OnGetOverlay for each row's overlay image.
    void UseOverlays();

    int Count() const;
    // The list's own count of its selected rows.
    int SelectedCount() const;

    // Sets how many rows the list has (all unselected).
    void SetCount(int count);
    // Removes every row (which unselects them: OnSelectionChanged is raised if any was).
    void Clear();
    // Selects every row in one operation.
    void SelectAll();
    // Selects the rows `selected` says yes to and unselects the others; OnSelectionChanged is
    // raised once, at the end.
    void SelectWhere(const std::function<bool(int row)>& selected);
    // Selects the rows that are not selected and unselects those that are.
    void InvertSelection();
    // The row that has the focus rectangle, or -1.
    int FocusedRow() const;
    // Gives `row` the focus rectangle and brings it into sight.
    void FocusRow(int row);
    // The header's arrow on `column`: up for ascending (> 0), down for descending (< 0), none
    // (0); every other column loses its arrow.
    void SetSortArrow(int column, int direction);
    // Draws the rows in sight again, asking for what they show; the others wait until they
    // come into sight.
    void RedrawVisible();

    // The selected rows as the list's notifications told them; should that ever disagree with
    // the list's own count, they are asked of the list row by row first.
    const SelectedRows& Selection();

    // The list's own picture of a row being dragged (its image and caption), and where the
    // picture's top left corner is in the list's client area; null when the list makes none.
    win::OwnedImageList CreateDragImage(int row, POINT& topLeft) const;

    // Drawing stops until the matching EndUpdate; then the list is redrawn once.
    void BeginUpdate();
    void EndUpdate();

    // Keys that reach the list while it has the focus; the list still sees them afterwards
    // unless a handler sets the key to 0.
    std::function<void(WORD& key)> OnKeyDown;
    std::function<void(WORD& key)> OnKeyUp;
    // Rows became selected or unselected.
    std::function<void()> OnSelectionChanged;
    // What a cell shows (column 0 is the row's caption): at most `room` - 1 units and a zero
    // unit into `text`; `room` is at least 1.
    std::function<void(int row, int column, wchar_t* text, std::size_t room)> OnGetText;
    // A row's image in the small image list.
    std::function<int(int row)> OnGetImage;
    // A row's overlay image (1 to 15, as ImageList_SetOverlayImage numbers them), or 0 for none;
    // asked once UseOverlays has been called.
    std::function<int(int row)> OnGetOverlay;
    // A column's header was clicked.
    std::function<void(int column)> OnColumnClick;
    // A row was activated: Enter, or a double-click on it.
    std::function<void()> OnActivate;
    // A context menu is asked for at `at` (screen coordinates): by the right button, on the
    // selected row `row` (a row clicked alone is selected first) or on no row (-1); or by
    // Shift+F10 or the menu key, at the focused row when rows are selected.
    std::function<void(POINT at, int row)> OnContextMenu;
    // The rows are dragged with the left button, from `row` at `at` (client coordinates). A
    // row that was not selected has been selected alone first.
    std::function<void(int row, POINT at)> OnBeginDrag;

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    // A notification the list sent its parent, which sends it back here.
    LRESULT Notify(NMHDR& header);
    // Selects `row` alone and gives it the focus.
    void SelectOnly(int row);
    // WM_CONTEXTMENU: `lParam` is where the button went up, or -1 for the keyboard.
    void ContextMenu(WPARAM wParam, LPARAM lParam);
    // Takes in a change of selection the list told of; true when there was one.
    bool NoteSelection(const NMHDR& header);
    // Typing in the list looks for the first row from `find.iStart` on whose caption starts
    // with the typed text, or is it, ignoring case as the list compares its own rows; -1 if none.
    int FindRow(const NMLVFINDITEMW& find) const;
    // Whether this click or key may select or unselect many rows at once: Shift+click and
    // Shift with a key that moves the focus select a range, and a plain click, key or letter
    // unselects every other row. The list repaints such changes row by row, even rows out of
    // sight, so they run with drawing stopped.
    bool SelectsInBulk(UINT msg, WPARAM wParam) const;
    // Whether this click or key selects a range in place of the rows selected before.
    static bool SelectsRange(UINT msg, WPARAM wParam);
    // Before such a range: the list first unselects every row, and does so by going over all
    // of its rows unless none is selected. A few selected rows (the anchor of the range, most
    // often) are unselected here one by one, so that the list finds none.
    void UnselectFew();

    SelectedRows selection_;
    bool quiet_ = false;  // no OnSelectionChanged per row meanwhile
};

// Drawing of a list stopped for the lifetime of the object.
class TListViewUpdate {
  public:
    explicit TListViewUpdate(TListView& list) : list_(list) { list_.BeginUpdate(); }
    ~TListViewUpdate() { list_.EndUpdate(); }
    TListViewUpdate(const TListViewUpdate&) = delete;
    TListViewUpdate& operator=(const TListViewUpdate&) = delete;

  private:
    TListView& list_;
};

}  // namespace sonvista::ui

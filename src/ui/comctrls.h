// The common controls the program uses: toolbar and its buttons, status bar, report list.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "core/selection.h"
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
class TToolButton : public TObject {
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
};

// One column of a report list: caption and width in layout units.
struct TListColumnDef {
    const char* Caption;
    int Width;
};

// A report list whose rows live with its owner (LVS_OWNERDATA): the list keeps the count and
// which rows are selected, and asks its parent for what it shows.
class TListView : public TWinControl {
  public:
    // A report list with these columns; `style` and `exStyle` add to WS_CHILD | WS_VISIBLE |
    // LVS_REPORT | LVS_OWNERDATA, `listExStyle` are the list's own extended styles.
    void Create(TForm& parent, const TBounds& bounds, int id, DWORD style, DWORD exStyle,
                DWORD listExStyle, std::span<const TListColumnDef> columns);

    void SetImageLists(HIMAGELIST small, HIMAGELIST large);

    int Count() const;
    // The list's own count of its selected rows.
    int SelectedCount() const;
    // The first selected row after `item` (-1: from the top), or -1 after the last one.
    int NextSelected(int item) const;

    // Sets how many rows the list has (all unselected).
    void SetCount(int count);
    // Removes every row.
    void Clear();
    // Selects every row in one operation.
    void SelectAll();

    // Takes in a notification the list sent its parent; true when it told of a change of
    // selection (Selection is then up to date).
    bool NoteSelection(const NMHDR& header);
    // The selected rows as the list's notifications told them.
    const SelectedRows& Selection() const noexcept { return selection_; }

    // Drawing stops until the matching EndUpdate; then the list is redrawn once.
    void BeginUpdate();
    void EndUpdate();

    // Keys that reach the list while it has the focus; the list still sees them afterwards
    // unless a handler sets the key to 0.
    std::function<void(WORD& key)> OnKeyDown;
    std::function<void(WORD& key)> OnKeyUp;

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    // Whether this click or key may select or unselect many rows at once: Shift+click and
    // Shift with a key that moves the focus select a range, and a plain click or move
    // unselects every other row. The list repaints such changes row by row, even rows out of
    // sight, so they run with drawing stopped.
    bool SelectsInBulk(UINT msg, WPARAM wParam) const;

    SelectedRows selection_;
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

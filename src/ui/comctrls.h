// The common controls the program uses: toolbar and its buttons, status bar, report list.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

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

class TListView : public TWinControl {
  public:
    // A report list with these columns; `style` and `exStyle` add to WS_CHILD | WS_VISIBLE |
    // LVS_REPORT, `listExStyle` are the list's own extended styles.
    void Create(TForm& parent, const TBounds& bounds, int id, DWORD style, DWORD exStyle,
                DWORD listExStyle, std::span<const TListColumnDef> columns);

    void SetImageLists(HIMAGELIST small, HIMAGELIST large);

    int Count() const;
    int SelectedCount() const;
    // The first selected row after `item` (-1: from the top), or -1 after the last one.
    int NextSelected(int item) const;

    // Appends a row with its caption and image; returns its index.
    int AddItem(const char* caption, int imageIndex);
    void SetSubItemText(int item, int subItem, const char* text);
    // Writes the text of a row's sub-item into `buffer` at `at` (growing the buffer as long as
    // the text needs) and returns the position just after it. No terminator is counted, but the
    // buffer always holds the list's terminator there, so that byte may be written.
    std::size_t ItemTextInto(int item, int subItem, std::vector<unsigned char>& buffer,
                             std::size_t at) const;

    // Removes every row.
    void Clear();
    // Selects the rows one by one from the top; each row that changes raises its notification.
    void SelectAll();

    // Drawing stops until the matching EndUpdate; then the list is redrawn once.
    void BeginUpdate();
    void EndUpdate();

    // Keys that reach the list while it has the focus; the list still sees them afterwards
    // unless a handler sets the key to 0.
    std::function<void(WORD& key)> OnKeyDown;
    std::function<void(WORD& key)> OnKeyUp;

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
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

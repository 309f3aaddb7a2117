// Label, picture and the standard OK button of the dialogs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/handles.h"
#include "ui/controls.h"

namespace sonvista::ui {

// One line of text in the form's font on the form's colour.
class TLabel : public TWinControl {
  public:
    void Create(TForm& parent, const TBounds& bounds, const char* caption);
};

// A picture drawn at its own size at the control's top-left corner; the rest of the control
// shows the form's colour.
class TImage : public TWinControl {
  public:
    void Create(TForm& parent, const TBounds& bounds);
    // The image takes ownership of the picture.
    void SetIcon(win::OwnedIcon icon);
    void SetBitmap(win::OwnedBitmap bitmap);

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    void Draw(const DRAWITEMSTRUCT& item) const;

    win::OwnedIcon icon_;
    win::OwnedBitmap bitmap_;
};

// An OK push button with a glyph beside its caption: the form's default button (Enter presses
// it), and pressing it ends the form's modal loop. The glyph is the program's bitmap resource
// `glyphId`; its magenta pixels are transparent.
class TBitBtn : public TWinControl {
  public:
    void Create(TForm& parent, const TBounds& bounds, int glyphId);

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    void Draw(const DRAWITEMSTRUCT& item) const;

    win::OwnedImageList glyph_;
    TModalResult modalResult_ = mrNone;
};

// A one-line text box with cue text shown while it is empty. It raises OnChange for every
// change of its text, and gives Escape to OnEscape.
class TEdit : public TWinControl {
  public:
    void Create(TForm& parent, const TBounds& bounds, int id, const wchar_t* cue);
    std::wstring Text() const;
    // Sets the text (raising OnChange when it changes it).
    void SetText(const std::wstring& text);
    // Takes the keyboard focus with the whole text selected.
    void FocusAll();
    // Above the sibling controls it overlaps.
    void BringToTop();

    std::function<void()> OnChange;
    std::function<void()> OnEscape;

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    // The cue, in grey, while the box is empty and has no focus.
    void DrawCue();
    std::wstring cue_;
};

}  // namespace sonvista::ui

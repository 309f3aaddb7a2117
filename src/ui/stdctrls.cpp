/*
 * Wraps the standard STATIC, BUTTON and EDIT window classes as form controls. Each is made through
 * CreateControl, and the CN_COMMAND and CN_DRAWITEM messages that reach its WndProc carry its
 * notifications and paint requests. The picture and the OK button are owner-drawn: CN_DRAWITEM
 * goes to their Draw, which paints from the handles they own. The button turns a click into the
 * form's modal result and makes itself its parent's default button. The text box hands changes and
 * Escape to its callbacks and paints grey cue text on top of the edit control's own painting.
 */
#include "ui/stdctrls.h"

#include <commctrl.h>

#include <string>

#include "platform/gdi.h"
#include "ui/application.h"

namespace sonvista::ui {

namespace {

constexpr int kNoId = -1;
constexpr COLORREF kGlyphMask = RGB(255, 0, 255);  // glyph pixels of this colour are transparent
constexpr int kGlyphSpacing = 4;                   // between a button's glyph and its caption
// How far the focus rectangle sits inside the button's edges, in pixels.
constexpr int kFocusInset = 4;

}  // namespace

// --- TLabel ---

void TLabel::Create(TForm& parent, const TBounds& bounds, const char* caption) {
    // SS_LEFTNOWORDWRAP keeps the caption on one line, cutting it at the right edge rather than
    // wrapping it.
    CreateControl(parent, "STATIC", caption, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, bounds,
                  kNoId, false);
}

// --- TImage ---

void TImage::Create(TForm& parent, const TBounds& bounds) {
    // SS_OWNERDRAW makes the static control paint nothing itself, so each repaint reaches WndProc
    // as CN_DRAWITEM and is done by Draw.
    CreateControl(parent, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, bounds, kNoId,
                  true);
}

// Icon and bitmap exclude each other: setting one frees the other. Invalidating with erase makes
// the control redraw with the new picture on its next paint.
void TImage::SetIcon(win::OwnedIcon icon) {
    icon_ = std::move(icon);
    bitmap_.reset();
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TImage::SetBitmap(win::OwnedBitmap bitmap) {
    bitmap_ = std::move(bitmap);
    icon_.reset();
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Answers CN_DRAWITEM with TRUE after drawing; every other message goes to the base class.
LRESULT TImage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == CN_DRAWITEM) {
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return TWinControl::WndProc(msg, wParam, lParam);
}

void TImage::Draw(const DRAWITEMSTRUCT& item) const {
    const HDC dc = item.hDC;
    const RECT r = item.rcItem;
    // The whole item is filled first, so the part the picture leaves uncovered (and any larger
    // picture drawn before) shows the button-face colour.
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (icon_) {
        // Width and height 0: the icon's own size, not the control's.
        DrawIconEx(dc, r.left, r.top, icon_.get(), 0, 0, 0, nullptr, DI_NORMAL);
    } else if (bitmap_) {
        BITMAP info{};
        GetObjectA(bitmap_.get(), sizeof info, &info);
        const win::OwnedMemoryDC source(CreateCompatibleDC(dc));
        // picture is declared after source, so it is destroyed first, while the memory DC still
        // exists.
        const win::SelectedObject picture(source.get(), bitmap_.get());
        BitBlt(dc, r.left, r.top, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
    }
}

// --- TBitBtn ---

void TBitBtn::Create(TForm& parent, const TBounds& bounds, int glyphId) {
    // Made as the IDOK button with an owner-drawn face and the caption OK; modalResult_ is then
    // set to mrOk, so a click ends the form's modal loop with OK.
    CreateControl(parent, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0,
                  bounds, IDOK, true);
    modalResult_ = mrOk;

    // The resource is loaded at its own size (0, 0) and copied into a one-image list with a mask
    // from kGlyphMask, so ILD_TRANSPARENT leaves those pixels unpainted. When the resource is
    // missing, glyph_ stays empty and Draw shows the caption alone. The loaded bitmap is freed
    // when Create returns, because the list holds its own copy.
    win::OwnedBitmap bitmap(static_cast<HBITMAP>(
        LoadImageA(Application.Instance(), MAKEINTRESOURCEA(glyphId), IMAGE_BITMAP, 0, 0, 0)));
    if (bitmap) {
        BITMAP info{};
        GetObjectA(bitmap.get(), sizeof info, &info);
        glyph_.reset(ImageList_Create(info.bmWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, 1, 0));
        if (glyph_) ImageList_AddMasked(glyph_.get(), bitmap.get(), kGlyphMask);
    }
    // The form's default button: Enter presses it.
    SendMessageA(parent.Handle(), DM_SETDEFID, IDOK, 0);
}

LRESULT TBitBtn::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case CN_COMMAND:
            // A double-click notification counts as a click too. With no form, or with mrNone, a
            // click does nothing here.
            if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == BN_DOUBLECLICKED) {
                if (Form() && modalResult_ != mrNone) Form()->SetModalResult(modalResult_);
            }
            return 0;
        case CN_DRAWITEM:
            Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        default:
            return TWinControl::WndProc(msg, wParam, lParam);
    }
}

void TBitBtn::Draw(const DRAWITEMSTRUCT& item) const {
    const HDC dc = item.hDC;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;

    // The default button's black outline, then the raised (or pressed) face.
    RECT r = item.rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The black frame took the outermost pixel; the face is drawn one pixel in, so the outline
    // stays visible.
    InflateRect(&r, -1, -1);
    if (pressed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    }

    // Glyph and caption side by side, centred together; pressed, both move down and right.
    std::wstring caption(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
    caption.resize(static_cast<std::size_t>(
        GetWindowTextW(Handle(), caption.data(), static_cast<int>(caption.size()))));
    // The button's own font is selected for both measuring and drawing, so the width used for
    // centring matches the text drawn.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
    const win::SelectedObject selectedFont(dc, font);
    SIZE text{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);

    int glyphWidth = 0;
    int glyphHeight = 0;
    if (glyph_) ImageList_GetIconSize(glyph_.get(), &glyphWidth, &glyphHeight);
    // The gap is used only when there is both a glyph and a caption, so either one alone is
    // centred exactly.
    const int gap = glyphWidth > 0 && !caption.empty() ? kGlyphSpacing : 0;
    const int shift = pressed ? 1 : 0;
    const int width = glyphWidth + gap + text.cx;
    // Example: a 75-pixel-wide button with a 16-pixel glyph and a 40-pixel caption gives width 16
    // + 4 + 40 = 60 and x = left + 7 (15 halved in integers), plus 1 when pressed.
    const int x = item.rcItem.left + (item.rcItem.right - item.rcItem.left - width) / 2 + shift;
    const int middle = (item.rcItem.top + item.rcItem.bottom) / 2 + shift;
    // The glyph and the text are each centred on the same middle line, so items of different
    // heights line up by their centres.
    if (glyph_) ImageList_Draw(glyph_.get(), 0, dc, x, middle - glyphHeight / 2, ILD_TRANSPARENT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    TextOutW(dc, x + glyphWidth + gap, middle - text.cy / 2, caption.c_str(),
             static_cast<int>(caption.size()));

    if (focused) {
        RECT f = item.rcItem;
        InflateRect(&f, -kFocusInset, -kFocusInset);
        DrawFocusRect(dc, &f);
    }
}

// --- TEdit ---

void TEdit::Create(TForm& parent, const TBounds& bounds, int id, const wchar_t* cue) {
    // WS_EX_CLIENTEDGE gives the sunken border; ES_AUTOHSCROLL lets the text run past the right
    // edge instead of stopping there.
    CreateControl(parent, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                  WS_EX_CLIENTEDGE, bounds, id, true);
    // The cue is drawn here: EM_SETCUEBANNER needs the common controls 6, which the program
    // does not ask for (its controls keep the classic look).
    cue_ = cue;
}

// Draws straight onto the window DC over the control's own painting, so it must run after that
// painting; WndProc calls it after WM_PAINT. The text starts one pixel past the left margin that
// EM_GETMARGINS reports.
void TEdit::DrawCue() {
    if (cue_.empty() || GetFocus() == Handle() || GetWindowTextLengthW(Handle()) > 0) return;
    const win::WindowDC dc(Handle());
    RECT client{};
    GetClientRect(Handle(), &client);
    const DWORD margins = static_cast<DWORD>(SendMessageW(Handle(), EM_GETMARGINS, 0, 0));
    client.left += LOWORD(margins) + 1;
    const win::SelectedObject font(
        dc.get(), reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    SetTextColor(dc.get(), GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc.get(), TRANSPARENT);
    DrawTextW(dc.get(), cue_.c_str(), static_cast<int>(cue_.size()), &client,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Room for the terminator, then cut to the count actually copied; an empty box gives an empty
// string.
std::wstring TEdit::Text() const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()))));
    return text;
}

void TEdit::SetText(const std::wstring& text) {
    SetWindowTextW(Handle(), text.c_str());
}

void TEdit::FocusAll() {
    SetFocus(Handle());
    // The arguments 0 and -1 select the whole text, so the next key typed replaces it.
    SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TEdit::BringToTop() {
    // Only the z-order changes: no move, no resize, and the window is not activated.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT TEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case CN_COMMAND:
            if (HIWORD(wParam) == EN_CHANGE && OnChange) OnChange();
            return 0;
        case WM_KEYDOWN:
            // Escape is consumed only when OnEscape is set; otherwise the key goes on to the edit
            // control as usual.
            if (wParam == VK_ESCAPE && OnEscape) {
                OnEscape();
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == 0x1B) return 0;  // Escape: no beep
            break;
        case WM_PAINT: {
            // The control paints first and the cue goes on top; the original paint result is what
            // is returned.
            const LRESULT painted = TWinControl::WndProc(msg, wParam, lParam);
            DrawCue();
            return painted;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // A focus change shows or hides the cue, so the whole box is repainted; the message
            // still goes on to the base class below.
            InvalidateRect(Handle(), nullptr, TRUE);
            break;
        case WM_GETDLGCODE:
            // Escape is the box's own, not a dialog's.
            return TWinControl::WndProc(msg, wParam, lParam) | DLGC_WANTALLKEYS;
        default:
            break;
    }
    return TWinControl::WndProc(msg, wParam, lParam);
}

}  // namespace sonvista::ui

/*
 * Runs a modal dialog that lists candidate paths and returns the place of the one picked.
 * ChooseFile packs the name, the candidates and the owner into a Choice on its own stack and
 * passes its address as the dialog's creation parameter. ChooseProc reads it on WM_INITDIALOG to
 * fill the text and the list, size the horizontal scroll and centre the dialog with CentreOver.
 * The dialog ends with the list's current selection or -1, and ChooseFile checks that value
 * against the candidates.
 */
#include "app/choose_file_dialog.h"

#include <algorithm>

#include "res/resource.h"
#include "ui/application.h"

namespace {

// The pointers are read only during WM_INITDIALOG, while ChooseFile is still blocked in
// DialogBoxParamW and the objects they point to are alive.
struct Choice {
    const std::wstring* name;
    const std::vector<std::wstring>* candidates;
    HWND owner;
};

// Over the owner's middle, kept on its monitor's work area.
void CentreOver(HWND dialog, HWND owner) {
    RECT box{};
    RECT over{};
    GetWindowRect(dialog, &box);
    GetWindowRect(owner, &over);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // With the owner spanning 100 to 900 and a dialog 300 wide, left = 100 + (800 - 300) / 2 =
    // 350.
    int left = over.left + (over.right - over.left - width) / 2;
    int top = over.top + (over.bottom - over.top - height) / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // min runs before max, so a dialog wider than the work area is pinned to its left edge.
        // With a work area of 0 to 1920, left 1800 and width 300, left becomes min(1800, 1620) =
        // 1620.
        left = std::max(static_cast<int>(work.left),
                        std::min(left, static_cast<int>(work.right) - width));
        top = std::max(static_cast<int>(work.top),
                       std::min(top, static_cast<int>(work.bottom) - height));
    }
    // If GetMonitorInfoW fails, the centred position is used unclamped.
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ChooseProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            const auto& choice = *reinterpret_cast<const Choice*>(lParam);
            const std::wstring text = L"Several files could be \u201C" + *choice.name +
                                      L"\u201D. Choose the one this entry names:";
            SetDlgItemTextW(dialog, IDC_CHOOSE_TEXT, text.c_str());
            const HWND list = GetDlgItem(dialog, IDC_CANDIDATES);
            // Wide enough to scroll to the end of the longest path.
            const HDC dc = GetDC(list);
            // The list's own font is selected so the extents match the drawn text; the old object
            // is put back before the DC is released.
            const HGDIOBJ font =
                SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
            LONG widest = 0;
            for (const std::wstring& path : *choice.candidates) {
                SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
                SIZE size{};
                if (GetTextExtentPoint32W(dc, path.c_str(), static_cast<int>(path.size()), &size))
                    widest = std::max(widest, size.cx);
            }
            SelectObject(dc, font);
            ReleaseDC(list, dc);
            SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
            // With no candidates this selects nothing, and OK then reads LB_ERR and ends with -1.
            SendMessageW(list, LB_SETCURSEL, 0, 0);
            CentreOver(dialog, choice.owner);
            SetFocus(list);
            // FALSE because focus was already set on the list; TRUE would let the dialog manager
            // move it to its default control.
            return FALSE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_CANDIDATES:
                    // Only a double-click on the list acts like OK; its other notifications are
                    // ignored.
                    if (HIWORD(wParam) != LBN_DBLCLK) return FALSE;
                    [[fallthrough]];
                case IDOK: {
                    const LRESULT at =
                        SendDlgItemMessageW(dialog, IDC_CANDIDATES, LB_GETCURSEL, 0, 0);
                    EndDialog(dialog, at == LB_ERR ? -1 : at);
                    return TRUE;
                }
                case IDCANCEL:
                    EndDialog(dialog, -1);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

}  // namespace

int ChooseFile(HWND owner, const std::wstring& name, const std::vector<std::wstring>& candidates) {
    Choice choice{&name, &candidates, owner};
    const INT_PTR picked =
        DialogBoxParamW(sonvista::ui::Application.Instance(), MAKEINTRESOURCEW(IDD_CHOOSE_FILE),
                        owner, ChooseProc, reinterpret_cast<LPARAM>(&choice));
    // Below zero covers Cancel and a failed DialogBoxParamW; the upper bound keeps the result an
    // index into candidates.
    if (picked < 0 || static_cast<std::size_t>(picked) >= candidates.size()) return -1;
    return static_cast<int>(picked);
}

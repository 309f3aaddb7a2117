#include "platform/clipboard.h"

#include "core/dropfiles.h"
#include "platform/handles.h"

namespace sonvista::win {

HGLOBAL BuildDropBlock(std::span<const char16_t> staged) {
    const std::optional<std::size_t> size = DropBlockSize(staged.size());
    if (!size) return nullptr;
    OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, *size));
    if (!block) return nullptr;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block.get()));
    if (!bytes) return nullptr;
    WriteDropBlock(staged, std::span<unsigned char>(bytes, *size));
    GlobalUnlock(block.get());
    return block.release();
}

void ClipboardFileList::Place(HWND owner, OwnedGlobal block) {
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();
    placed_ = SetClipboardData(CF_HDROP, block.get()) != nullptr;
    if (placed_) block.release();  // the system's now
    CloseClipboard();
    // The clipboard holds our file list until this number changes.
    sequence_ = GetClipboardSequenceNumber();
}

void ClipboardFileList::TakeBack(HWND owner) {
    // Whatever another program put on the clipboard, over the list or beside it, stays. The
    // owner is still `owner`, or none: some systems let go of a window's ownership just before
    // its WM_DESTROY, which changes nothing on the clipboard. Any change by anyone changes the
    // sequence number.
    const HWND holder = GetClipboardOwner();
    const bool ours = placed_ && (holder == owner || holder == nullptr) &&
                      GetClipboardSequenceNumber() == sequence_;
    if (ours && OpenClipboard(owner)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

std::wstring FirstDroppedFile(HDROP drop) {
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0) return {};
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring file(length + 1, L'\0');
    const UINT got = DragQueryFileW(drop, 0, file.data(), length + 1);
    file.resize(got <= length ? got : length);
    return file;
}

}  // namespace sonvista::win

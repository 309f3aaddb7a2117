#include "platform/clipboard.h"

#include <oleidl.h>

#include <cstring>
#include <limits>

#include "core/dropfiles.h"
#include "platform/handles.h"

namespace sonvista::win {

namespace {

// A block of `size` bytes that `write` fills; null when it cannot be allocated.
template <class Write>
HGLOBAL BuildBlock(std::size_t size, Write write) {
    OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size));
    if (!block) return nullptr;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block.get()));
    if (!bytes) return nullptr;
    write(bytes);
    GlobalUnlock(block.get());
    return block.release();
}

}  // namespace

HGLOBAL BuildDropBlock(std::span<const char16_t> staged) {
    const std::optional<std::size_t> size = DropBlockSize(staged.size());
    if (!size) return nullptr;
    return BuildBlock(*size, [&](unsigned char* bytes) {
        WriteDropBlock(staged, std::span<unsigned char>(bytes, *size));
    });
}

UINT PreferredDropEffectFormat() {
    static const UINT format = RegisterClipboardFormatW(L"Preferred DropEffect");
    return format;
}

FileListBlocks BuildFileListBlocks(std::span<const char16_t> files,
                                   std::span<const char16_t> text) {
    FileListBlocks blocks;
    // The text and its zero unit; the zeroed memory holds that unit already.
    if (text.size() < std::numeric_limits<std::size_t>::max() / 2) {
        blocks.text.reset(BuildBlock(2 * (text.size() + 1), [&](unsigned char* bytes) {
            if (!text.empty()) std::memcpy(bytes, text.data(), 2 * text.size());
        }));
    }
    if (files.empty()) return blocks.text ? std::move(blocks) : FileListBlocks{};
    blocks.files.reset(BuildDropBlock(files));
    const DWORD effect = DROPEFFECT_COPY;
    blocks.effect.reset(BuildBlock(
        sizeof effect, [&](unsigned char* bytes) { std::memcpy(bytes, &effect, sizeof effect); }));
    if (!blocks.text || !blocks.files || !blocks.effect) return {};
    return blocks;
}

HGLOBAL DuplicateBlock(HGLOBAL block) {
    const SIZE_T size = GlobalSize(block);
    const void* from = GlobalLock(block);
    if (!from) return nullptr;
    HGLOBAL copy = BuildBlock(size, [&](unsigned char* bytes) { std::memcpy(bytes, from, size); });
    GlobalUnlock(block);
    return copy;
}

void ClipboardFileList::Place(HWND owner, FileListBlocks blocks) {
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();
    placed_ = false;
    const struct {
        UINT format;
        OwnedGlobal& block;
    } formats[] = {
        {CF_HDROP, blocks.files},
        {CF_UNICODETEXT, blocks.text},
        {PreferredDropEffectFormat(), blocks.effect},
    };
    for (const auto& [format, block] : formats) {
        if (block && SetClipboardData(format, block.get()) != nullptr) {
            block.release();  // the system's now
            placed_ = true;
        }
    }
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

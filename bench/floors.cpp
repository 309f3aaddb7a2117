/*
 * Bare Win32 versions of the work the benchmarks compare the program against: existence checks and
 * folder listings spread over threads, a whole-file read split on newlines, report lists in a
 * window of their own, and a clipboard hand-over. LocationsOf and FoldersOf turn generated entries
 * into the wide paths that BareChecks and BareListings take. BareList finds its object through the
 * frame's user data. An owner-data list reads its rows through the pointer Show keeps, so those
 * entries must outlive the showing. A normal list gets its rows copied in by Load.
 */
#include "floors.h"

#include <commctrl.h>
#include <oleidl.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

namespace sonvista::bench {

namespace {

// Converts UTF-8 to UTF-16 in two calls: the first, with no buffer, returns the length in wide
// characters, and the second fills a string of exactly that length; empty input gives an empty
// string.
std::wstring Wide(const std::string& bytes) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

// Runs `work` on `threads` threads, this one among them.
template <class Work>
void OnThreads(unsigned threads, Work&& work) {
    // Each extra thread gets a copy of `work`, but the callers here capture by reference, so all
    // copies share the same counters; with `threads` of 0 or 1 the work runs only on this thread.
    std::vector<std::thread> others;
    for (unsigned i = 1; i < threads; ++i)
        others.emplace_back(work);
    work();
    for (std::thread& t : others)
        t.join();
}

}  // namespace

std::size_t BareChecks(const std::vector<std::wstring>& locations, unsigned threads,
                       std::size_t batch) {
    // `next` is the shared claim cursor. With 100 locations and a batch of 32, the claims are 0,
    // 32, 64 and 96, the last covering 96 to 99; the next claim, 128, ends that thread.
    std::atomic<std::size_t> next{0}, found{0};
    OnThreads(threads, [&] {
        WIN32_FILE_ATTRIBUTE_DATA data;
        // Each thread counts into its own `mine` and adds it to `found` once at the end, so the
        // shared total is touched once per thread, not once per file.
        std::size_t mine = 0;
        for (;;) {
            const std::size_t from = next.fetch_add(batch);
            if (from >= locations.size()) break;
            const std::size_t to = std::min(locations.size(), from + batch);
            for (std::size_t i = from; i < to; ++i)
                mine +=
                    GetFileAttributesExW(locations[i].c_str(), GetFileExInfoStandard, &data) != 0;
        }
        found += mine;
    });
    return found;
}

std::size_t BareListings(const std::vector<std::wstring>& folders, unsigned threads) {
    std::atomic<std::size_t> next{0}, entries{0};
    OnThreads(threads, [&] {
        std::size_t mine = 0;
        for (;;) {
            // One folder per claim.
            const std::size_t i = next.fetch_add(1);
            if (i >= folders.size()) break;
            WIN32_FIND_DATAW found;
            // Folders from FoldersOf end in a backslash, so appending * lists the whole folder;
            // every entry returned is counted, subfolders and any . and .. included.
            const HANDLE search =
                FindFirstFileExW((folders[i] + L"*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
            // A folder that can't be opened adds nothing.
            if (search == INVALID_HANDLE_VALUE) continue;
            do
                ++mine;
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        entries += mine;
    });
    return entries;
}

std::size_t BareRead(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    // The buffer is sized from the file's length, but only the `read` bytes actually read are
    // scanned below.
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    std::size_t lines = 0;
    const char* p = bytes.data();
    const char* const end = p + read;
    // Counts newline characters, so a last line with no newline after it is not counted, and a \r
    // before each \n is ignored.
    while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        p = static_cast<const char*>(lf) + 1;
        ++lines;
    }
    return lines;
}

std::vector<std::wstring> LocationsOf(const std::vector<support::Entry>& entries) {
    std::vector<std::wstring> out;
    out.reserve(entries.size());
    for (const support::Entry& e : entries)
        out.push_back(Wide(e.location));
    return out;
}

std::vector<std::wstring> FoldersOf(const std::vector<support::Entry>& entries) {
    // `seen` keys folders by their narrow text, so each folder is converted and kept once, in the
    // order it first appears.
    std::set<std::string> seen;
    std::vector<std::wstring> out;
    for (const support::Entry& e : entries) {
        // Keeps the location up to and including its last backslash: C:\bench\a0001\01.mp3 gives
        // C:\bench\a0001\. A location with no backslash gives an empty folder, since npos + 1
        // wraps to 0.
        const std::string folder = e.location.substr(0, e.location.rfind('\\') + 1);
        if (seen.insert(folder).second) out.push_back(Wide(folder));
    }
    return out;
}

BareList::BareList(bool ownerData) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SonvistaBenchFloor";
    RegisterClassW(&wc);  // fails harmlessly the second time
    frame_ = CreateWindowExW(0, wc.lpszClassName, L"floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 260,
                             200, 605, 427, nullptr, nullptr, wc.hInstance, nullptr);
    // Set only after the frame exists, so messages sent during its creation find no object, and
    // FrameProc passes them to DefWindowProcW.
    SetWindowLongPtrW(frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The list is a child of the frame, so its WM_NOTIFY messages reach FrameProc; with
    // LVS_OWNERDATA it asks for each row's text instead of storing it.
    list_ = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS | (ownerData ? LVS_OWNERDATA : 0),
        9, 48, 575, 297, frame_, nullptr, wc.hInstance, nullptr);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 200;
    column.pszText = const_cast<wchar_t*>(L"Name");
    SendMessageW(list_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.cx = 365;
    column.pszText = const_cast<wchar_t*>(L"Location");
    SendMessageW(list_, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
}

BareList::~BareList() {
    // Cleared before the window goes, so no notification sent during destruction reads the entries
    // through the pointer.
    rows_ = nullptr;
    DestroyWindow(frame_);
}

LRESULT CALLBACK BareList::FrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BareList*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Anything arriving before Show, or after the destructor has begun, falls through to
    // DefWindowProcW.
    if (msg == WM_NOTIFY && self && self->rows_) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        if (info->hdr.code == LVN_GETDISPINFOW && (info->item.mask & LVIF_TEXT) &&
            info->item.cchTextMax > 0) {
            // Sub-item 0 is the Name column, any other the Location. The text is truncated to fit:
            // 300 characters into a 260-character buffer gives the first 259 and a null. text_
            // keeps its storage between requests.
            const support::Entry& e = (*self->rows_)[static_cast<std::size_t>(info->item.iItem)];
            self->text_ = Wide(info->item.iSubItem == 0 ? e.name : e.location);
            const std::size_t n =
                std::min(self->text_.size(), static_cast<std::size_t>(info->item.cchTextMax - 1));
            std::memcpy(info->item.pszText, self->text_.c_str(), n * sizeof(wchar_t));
            info->item.pszText[n] = L'\0';
            return 0;
        }
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

void BareList::Show(const std::vector<support::Entry>& entries) {
    // Only the pointer is kept: the list reads `entries` whenever it paints a row, so they must
    // stay alive and unchanged while shown.
    rows_ = &entries;
    ShowWindow(frame_, SW_SHOWNA);
    // Setting the count is all an owner-data list needs; UpdateWindow then paints the visible rows
    // at once, inside the caller's timing.
    SendMessageW(list_, LVM_SETITEMCOUNT, entries.size(), 0);
    UpdateWindow(list_);
}

std::size_t BareList::Load(const std::vector<support::Entry>& entries) {
    // Redraw stays off through the inserts; it is turned back on, invalidated and painted once at
    // the end.
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::size_t found = 0;
    std::wstring name, location;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        name = Wide(entries[i].name);
        location = Wide(entries[i].location);
        found += GetFileAttributesExW(location.c_str(), GetFileExInfoStandard, &data) != 0;
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = static_cast<int>(i);
        // The list copies the text on insert, so pointing at the reused buffers is enough.
        item.pszText = name.data();
        // The row index the list returns is the one given the Location text.
        const auto row = static_cast<WPARAM>(
            SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = location.data();
        SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
    }
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
    UpdateWindow(list_);
    return found;
}

void BareList::Clear() {
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
}

void BareClipboard(const std::vector<unsigned char>& list, const std::vector<char16_t>& text,
                   HWND owner) {
    static const UINT effectFormat = RegisterClipboardFormatW(L"Preferred DropEffect");
    const DWORD effect = DROPEFFECT_COPY;
    auto block = [](const void* bytes, std::size_t size) {
        // Returns null when allocation fails, and the loops below skip a null block.
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
        if (global) {
            std::memcpy(GlobalLock(global), bytes, size);
            GlobalUnlock(global);
        }
        return global;
    };
    // All three blocks are built before the clipboard is opened, so it is held only for
    // EmptyClipboard and the hand-over.
    const std::pair<UINT, HGLOBAL> blocks[] = {
        {CF_HDROP, block(list.data(), list.size())},
        {CF_UNICODETEXT, block(text.data(), text.size() * sizeof(char16_t))},
        {effectFormat, block(&effect, sizeof effect)},
    };
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        for (const auto& [format, global] : blocks)
            if (global && !SetClipboardData(format, global)) GlobalFree(global);
        CloseClipboard();
    } else {
        // The clipboard couldn't be opened, so nothing was handed over and every block is freed.
        for (const auto& [format, global] : blocks)
            if (global) GlobalFree(global);
    }
}

}  // namespace sonvista::bench

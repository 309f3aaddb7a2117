// The data object a drag carries: the copy's blocks, byte for byte as the clipboard gets them,
// and no other format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/drag.h"
#include "support/drop_block.h"
#include "support/latin1.h"

namespace sonvista::win {
namespace {

using namespace std::string_literals;

// Two locations, each ended by a NUL; the s suffix keeps the embedded NULs that a plain literal
// would cut the string at.
const std::u16string kFiles = u"C:\\a.mp3\0D:\\b c.mp3\0"s;
// Lines joined by CRLF with no line break at the end; the stream's line has no entry in kFiles.
const std::u16string kText = u"C:\\a.mp3\r\nhttp://radio/live\r\nD:\\b c.mp3";

FileListBlocks Blocks() {
    return BuildFileListBlocks(kFiles, kText);
}

// Copies the block's whole size as GlobalSize reports it; a handle that cannot be locked gives an
// empty vector.
std::vector<unsigned char> Bytes(HGLOBAL block) {
    std::vector<unsigned char> bytes;
    if (const auto* p = static_cast<const unsigned char*>(GlobalLock(block))) {
        bytes.assign(p, p + GlobalSize(block));
        GlobalUnlock(block);
    }
    return bytes;
}

std::vector<unsigned char> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// No target device, and lindex -1 asks for all the data; medium and aspect default to what the
// object is expected to give.
FORMATETC Format(UINT format, DWORD tymed = TYMED_HGLOBAL, DWORD aspect = DVASPECT_CONTENT) {
    return {static_cast<CLIPFORMAT>(format), nullptr, aspect, -1, tymed};
}

// What the object gives for a format, or nothing with the failure's code.
std::vector<unsigned char> Get(IDataObject& object, UINT format, HRESULT& result) {
    FORMATETC wanted = Format(format);
    STGMEDIUM medium{};
    result = object.GetData(&wanted, &medium);
    if (FAILED(result)) return {};
    // A successful GetData must hand back the data in global memory.
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    std::vector<unsigned char> bytes = Bytes(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return bytes;
}

// A window of this thread to own the clipboard.
struct Owner {
    // A message-only window is never shown but can own the clipboard for this thread.
    HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ~Owner() { DestroyWindow(window); }
};

// The formats the object offers, in its order.
std::vector<UINT> Offered(IDataObject& object) {
    std::vector<UINT> formats;
    IEnumFORMATETC* raw = nullptr;
    if (FAILED(object.EnumFormatEtc(DATADIR_GET, &raw))) return formats;
    const OwnedCom<IEnumFORMATETC> each(raw);
    FORMATETC format{};
    // Takes one format at a time until Next stops returning S_OK.
    while (each.get()->Next(1, &format, nullptr) == S_OK)
        formats.push_back(format.cfFormat);
    return formats;
}

// The object gives what the clipboard gets, block for block, and offers nothing else. Rows
// that name no file (streams, devices) give their text alone.
TEST(FileListObject, GivesTheClipboardsBlocks) {
    const std::u16string streams = u"http://radio/live\r\n\\\\.\\COM1";
    // DROPEFFECT_COPY as a little-endian 4-byte DWORD.
    const std::vector<unsigned char> copyEffect = {DROPEFFECT_COPY, 0, 0, 0};
    const struct {
        const char* what;
        std::u16string files, text;
        std::vector<unsigned char> list, effect;  // empty: not there
    } copies[] = {
        {"files and a stream", kFiles, kText, support::ExpectedDropBlock(kFiles), copyEffect},
        {"a stream and a device alone", u"", streams, {}, {}},
    };
    for (const auto& copy : copies) {
        Owner owner;
        ASSERT_TRUE(owner.window);
        // Each consumer gets its own newly built set of blocks.
        ASSERT_TRUE(BuildFileListBlocks(copy.files, copy.text)) << copy.what;
        ClipboardFileList clipboard;
        clipboard.Place(owner.window, BuildFileListBlocks(copy.files, copy.text));
        const OwnedCom<IDataObject> object =
            CreateFileListObject(BuildFileListBlocks(copy.files, copy.text));

        const struct {
            const char* what;
            UINT format;
            std::vector<unsigned char> bytes;
        } cases[] = {
            {"file list", CF_HDROP, copy.list},
            {"text", CF_UNICODETEXT, Bytes(support::Utf16Bytes(copy.text + u'\0'))},
            {"effect", PreferredDropEffectFormat(), copy.effect},
        };
        std::vector<UINT> offered;
        ASSERT_TRUE(OpenClipboard(owner.window));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(copy.what) + ": " + c.what);
            FORMATETC wanted = Format(c.format);
            // Empty expected bytes mean the format must be absent, which QueryGetData reports as
            // DV_E_FORMATETC.
            const HRESULT there = c.bytes.empty() ? DV_E_FORMATETC : S_OK;
            EXPECT_EQ(object.get()->QueryGetData(&wanted), there);
            HRESULT result = E_FAIL;
            EXPECT_EQ(Get(*object.get(), c.format, result), c.bytes);
            EXPECT_EQ(result, there);
            const HANDLE placed = GetClipboardData(c.format);
            // GetClipboardData gives null for an absent format, which compares as empty.
            EXPECT_EQ(placed ? Bytes(placed) : std::vector<unsigned char>(), c.bytes);
            // Collects the present formats in the order file list, text, effect, so the enumerator
            // must list them in that order and nothing more.
            if (!c.bytes.empty()) offered.push_back(c.format);
        }
        // The clipboard is emptied and closed so the next copy's Place starts clean.
        EmptyClipboard();
        CloseClipboard();
        EXPECT_EQ(Offered(*object.get()), offered) << copy.what;
    }
}

TEST(FileListObject, RefusesOtherFormatsMediaAndAspects) {
    const OwnedCom<IDataObject> object = CreateFileListObject(Blocks());
    const struct {
        const char* what;
        FORMATETC format;
        HRESULT result;
    } cases[] = {
        {"CF_TEXT", Format(CF_TEXT), DV_E_FORMATETC},
        {"a shell ID list", Format(RegisterClipboardFormatW(L"Shell IDList Array")),
         DV_E_FORMATETC},
        {"the file list in a stream", Format(CF_HDROP, TYMED_ISTREAM), DV_E_TYMED},
        {"the text as an icon", Format(CF_UNICODETEXT, TYMED_HGLOBAL, DVASPECT_ICON),
         DV_E_DVASPECT},
    };
    for (auto c : cases) {
        EXPECT_EQ(object.get()->QueryGetData(&c.format), c.result) << c.what;
        STGMEDIUM medium{};
        EXPECT_EQ(object.get()->GetData(&c.format, &medium), c.result) << c.what;
        // A refused GetData leaves the medium untouched.
        EXPECT_EQ(medium.hGlobal, nullptr) << c.what;
    }
}

// What a drop target or the drag-image helper sets is given back; the copy's blocks stay.
TEST(FileListObject, KeepsWhatOthersSetButNeverOverItsOwn) {
    const OwnedCom<IDataObject> object = CreateFileListObject(Blocks());
    const UINT performed = RegisterClipboardFormatW(L"Performed DropEffect");
    // Sets a 4-byte block whose first byte is the given one; with fRelease TRUE the object takes
    // the medium on success, so the lambda frees it only when the call fails.
    auto set = [&](UINT format, unsigned char byte) {
        FORMATETC where = Format(format);
        STGMEDIUM medium{};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
        *static_cast<unsigned char*>(GlobalLock(medium.hGlobal)) = byte;
        GlobalUnlock(medium.hGlobal);
        const HRESULT result = object.get()->SetData(&where, &medium, TRUE);
        if (FAILED(result)) ReleaseStgMedium(&medium);
        return result;
    };
    EXPECT_EQ(set(performed, 1), S_OK);
    // A second value for the same format replaces the first rather than being refused.
    EXPECT_EQ(set(performed, 5), S_OK);
    // The copy's own file list cannot be overwritten.
    EXPECT_EQ(set(CF_HDROP, 9), DV_E_FORMATETC);
    HRESULT result = E_FAIL;
    const std::vector<unsigned char> kept = Get(*object.get(), performed, result);
    ASSERT_EQ(result, S_OK);
    ASSERT_EQ(kept.size(), 4u);
    // 5, not 1: the later SetData replaced the earlier one.
    EXPECT_EQ(kept[0], 5);
    // The refused SetData left the file list byte for byte as built.
    EXPECT_EQ(Get(*object.get(), CF_HDROP, result), support::ExpectedDropBlock(kFiles));
}

}  // namespace
}  // namespace sonvista::win

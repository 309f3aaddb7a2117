// The forms a location comes in: file: URIs, streams, other machines' paths, devices, and
// percent escapes, each listed, tested and copied in its own way.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/playlist.h"
#include "support/fakes.h"
#include "support/latin1.h"
#include "support/memory_source.h"
#include "support/one_by_one.h"

namespace sonvista {
namespace {

constexpr int kNotAsked = kNotAskedImage;
constexpr const char16_t* kNone = u"";  // the system is never asked

struct FormCase {
    const char* line;
    bool networkPlaylist;
    const char16_t* listed;  // what the row shows
    const char16_t* asked;   // what the existence test is given, as far as it goes
    int image;               // with every file asked for existing but "50%20off.mp3" decoded
    const char16_t* copied;  // kNone: left out of the file list
};

// The playlist is D:\lists\a.m3u, or a playlist on another machine, which also lists its
// driveless locations with D: in front here. Existing files: see kFiles.
const FormCase kFormCases[] = {
    // file: URIs name a path, which is what is listed, tested and copied.
    {"file:///C:/a%20b.mp3", false, u"C:\\a b.mp3", u"C:\\a b.mp3", 1, u"C:\\a b.mp3"},
    {"file:/C:/a.mp3", false, u"C:\\a.mp3", u"C:\\a.mp3", 1, u"C:\\a.mp3"},
    {"file://localhost/C:/a.mp3", false, u"C:\\a.mp3", u"C:\\a.mp3", 1, u"C:\\a.mp3"},
    {"FILE:///C:/a.mp3", false, u"C:\\a.mp3", u"C:\\a.mp3", 1, u"C:\\a.mp3"},
    {"file:///C|/a.mp3", false, u"C:\\a.mp3", u"C:\\a.mp3", 1, u"C:\\a.mp3"},
    {"file://C:/a.mp3", false, u"C:\\a.mp3", u"C:\\a.mp3", 1, u"C:\\a.mp3"},
    {"file:///C:/a.mp3?t=1#x", false, u"C:\\a.mp3", u"C:\\a.mp3", 1, u"C:\\a.mp3"},
    {"file:///C:/caf%C3%A9.mp3", false, u"C:\\caf\u00E9.mp3", u"C:\\caf\u00E9.mp3", 1,
     u"C:\\caf\u00E9.mp3"},
    {"file:///C:/bad%C3.mp3", false, u"C:\\bad\uFFFD.mp3", u"C:\\bad\uFFFD.mp3", 1,
     u"C:\\bad\uFFFD.mp3"},
    {"file:///music/a.mp3", false, u"D:\\music\\a.mp3", u"D:\\music\\a.mp3", 1,
     u"D:\\music\\a.mp3"},
    {"file://server/share/x%20y.mp3", false, u"\\\\server\\share\\x y.mp3", kNone, kNotAsked,
     u"\\\\server\\share\\x y.mp3"},
    {"file:////server/share/x.mp3", true, u"\\\\server\\share\\x.mp3", u"\\\\server\\share\\x.mp3",
     1, u"\\\\server\\share\\x.mp3"},
    // Streams: as written, never tested, never copied.
    {"http://radio.example.org:8000/live", false, u"http://radio.example.org:8000/live", kNone,
     kNotAsked, kNone},
    {"rtsp+x.y-z://cam/1", true, u"rtsp+x.y-z://cam/1", kNone, kNotAsked, kNone},
    // Only letters have a case: U+001A is no ':'.
    {"file\x1A///C:/a.mp3", false, u"D:file\x1A///C:/a.mp3", u"D:file\x1A///C:/a.mp3", 0,
     u"D:file\x1A\\\\\\C:\\a.mp3"},
    // A drive is no scheme.
    {"C:/a.mp3", false, u"C:/a.mp3", u"C:/a.mp3", 1, u"C:\\a.mp3"},
    {"x://y.mp3", false, u"x://y.mp3", u"x://y.mp3", 1, u"x:\\\\y.mp3"},
    // Other machines' paths: as written, tested only from a playlist on the network.
    {"\\\\server\\share\\a.mp3", false, u"\\\\server\\share\\a.mp3", kNone, kNotAsked,
     u"\\\\server\\share\\a.mp3"},
    {"\\\\server\\share\\a.mp3", true, u"\\\\server\\share\\a.mp3", u"\\\\server\\share\\a.mp3", 1,
     u"\\\\server\\share\\a.mp3"},
    {"//server/share/a.mp3", false, u"//server/share/a.mp3", kNone, kNotAsked,
     u"\\\\server\\share\\a.mp3"},
    {"\\\\?\\UNC\\server\\share\\a.mp3", false, u"\\\\?\\UNC\\server\\share\\a.mp3", kNone,
     kNotAsked, u"\\\\?\\UNC\\server\\share\\a.mp3"},
    // A drive behind \\?\ is this machine's; a device is never tested nor copied.
    {"\\\\?\\C:\\a.mp3", false, u"\\\\?\\C:\\a.mp3", u"\\\\?\\C:\\a.mp3", 1, u"\\\\?\\C:\\a.mp3"},
    {"\\\\.\\COM1", true, u"\\\\.\\COM1", kNone, kNotAsked, kNone},
    {"\\\\?\\GLOBALROOT\\Device\\x", true, u"\\\\?\\GLOBALROOT\\Device\\x", kNone, kNotAsked,
     kNone},
    // Percent escapes: decoded when only the decoded form names a file.
    {"My%20Music\\a.mp3", false, u"D:My Music\\a.mp3", u"D:My Music\\a.mp3", 1,
     u"D:My Music\\a.mp3"},
    {"50%20off.mp3", false, u"D:50%20off.mp3", u"D:50%20off.mp3", 1, u"D:50%20off.mp3"},
    {"gone%20away.mp3", false, u"D:gone%20away.mp3", u"D:gone away.mp3", 0, u"D:gone%20away.mp3"},
    // Decoded into another machine's path: still not asked from a local playlist.
    {"%5C%5Cserver%5Cshare%5Ca.mp3", false, u"D:%5C%5Cserver%5Cshare%5Ca.mp3",
     u"D:\\\\server\\share\\a.mp3", 0, u"D:%5C%5Cserver%5Cshare%5Ca.mp3"},
};

const std::set<std::u16string> kFiles = {
    u"C:\\a b.mp3",
    u"C:\\a.mp3",
    u"C:\\caf\u00E9.mp3",
    u"C:\\bad\uFFFD.mp3",
    u"D:\\music\\a.mp3",
    u"C:/a.mp3",
    u"x://y.mp3",
    u"\\\\server\\share\\a.mp3",
    u"\\\\?\\C:\\a.mp3",
    u"D:My Music\\a.mp3",
    u"D:50%20off.mp3",
    u"D:50 off.mp3",
    u"\\\\server\\share\\x.mp3",
};

TEST(LocationForms, AreListedTestedAndCopiedEachInItsOwnWay) {
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.line);
        // The files that exist, every question asked, and whether the playlist is on another
        // machine.
        support::FileSet disk(kFiles, c.networkPlaylist);
        support::Shell icons;
        TypeIconCache cache;
        PlaylistState state;
        PlaylistStore store;
        ThreadedCheckRunner runner;
        const std::string bytes = std::string(c.line) + "\r\n";
        support::MemorySource source(bytes);
        LoadPlaylist(source, u"D:\\lists\\a.m3u", state, cache, store, disk, icons, runner);
        ASSERT_EQ(store.Count(), 1u);

        char16_t cell[512];
        store.ShownLocation(0, cell, std::size(cell));
        EXPECT_EQ(std::u16string(cell), c.listed);
        if (*c.asked == u'\0') {
            EXPECT_TRUE(disk.asked.empty());
        } else {
            ASSERT_FALSE(disk.asked.empty());
            EXPECT_EQ(disk.asked.back(), c.asked);
        }
        EXPECT_EQ(store.Image(0), c.image);

        std::vector<char16_t> staged;
        std::size_t at = 0;
        const bool copied = store.CopyText(0, staged, at);
        EXPECT_EQ(copied, *c.copied != u'\0');
        if (copied) {
            EXPECT_EQ(std::u16string(staged.data(), at), c.copied);
        }

        // One location on its own gives the same.
        support::FileSet alone(kFiles, c.networkPlaylist);
        TypeIconCache oneByOne;
        std::u16string location = support::Widen(c.line);
        EXPECT_EQ(support::LookUp(oneByOne, location, u"D:\\lists\\a.m3u", alone, icons), c.image);
        EXPECT_EQ(location, c.listed);
        EXPECT_EQ(alone.asked, disk.asked);
    }
}

TEST(LocationForms, PathKindsAsTheSystemReadsThem) {
    const struct {
        const char16_t* path;
        PathKind kind;
    } cases[] = {
        {u"C:\\a.mp3", PathKind::Local},
        {u"\\a.mp3", PathKind::Local},
        {u"a.mp3", PathKind::Local},
        {u"\\\\server\\share", PathKind::Network},
        {u"/\\server/share", PathKind::Network},
        {u"\\\\?\\unc\\server\\share", PathKind::Network},
        {u"\\\\?\\UNCx\\a", PathKind::Device},
        {u"\\\\?\\c:\\a.mp3", PathKind::Local},
        {u"//?/C:/a.mp3", PathKind::Local},
        {u"\\\\.\\C:\\a.mp3", PathKind::Device},
        {u"\\\\?\\Volume{1}\\a.mp3", PathKind::Device},
        {u"\\\\?", PathKind::Network},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOf(c.path), c.kind) << testing::PrintToString(std::u16string(c.path));
}

}  // namespace
}  // namespace sonvista

// Finding missing files: the look through picked folders (a fake system lists them), the match
// of missing rows against the files found, and the store's relinked rows and their undo.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/file_index.h"
#include "core/file_look.h"
#include "core/relink.h"
#include "core/store.h"

namespace sonvista {
namespace {

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    DecodeUtf8(utf8, out);
    return out;
}

// An index of full file paths given in UTF-8, each file under the folders of its path.
std::unique_ptr<FileIndex> IndexOf(const std::vector<std::string>& files) {
    auto index = std::make_unique<FileIndex>();
    for (const std::string& file : files) {
        const std::u16string path = Utf16(file);
        const std::size_t slash = path.rfind(u'\\');
        const std::u16string_view name = std::u16string_view(path).substr(slash + 1);
        index->AddFile(index->AddPath(path.substr(0, slash)), name, FoldedNameHash(name));
    }
    index->Seal();
    return index;
}

TEST(MatchMissing, TakesOnlyAFileItCanBeSureOf) {
    struct Case {
        const char* location;  // UTF-8, in a playlist on C:
        const char* found;     // the path taken; "" for none
        std::size_t several;   // candidates when several tie
    };
    const Case cases[] = {
        // One file of the name.
        {"C:\\Old\\Song.mp3", "D:\\New\\Song.mp3", 0},
        // Several: the one whose trailing folders match most; the rest match fewer.
        {"C:\\Music\\Artist\\Album\\01.mp3", "D:\\x\\Artist\\Album\\01.mp3", 0},
        // A tie on the folders: it stays missing, both offered.
        {"C:\\a\\Live\\02.mp3", "", 2},
        // Several, none in a folder of the row's folder's name: a tie too.
        {"C:\\gone\\Intro.mp3", "", 2},
        // Another case, ASCII and beyond.
        {"C:\\old\\LOUD.MP3", "E:\\quiet\\loud.mp3", 0},
        {"C:\\old\\\xC3\x84RGER \xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3.mp3",
         "D:\\New\\\xC3\xA4rger \xCF\x83\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82.mp3", 0},
        {"C:\\old\\\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.flac",
         "D:\\New\\\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.FLAC", 0},
        // A relative location: its folders count from the playlist's drive on.
        {"Album\\03.mp3", "D:\\m\\Album\\03.mp3", 0},
        // Nothing fuzzy: another name, a wildcard, no file at all.
        {"C:\\old\\Song (1).mp3", "", 0},
        {"C:\\old\\*.mp3", "", 0},
        {"C:\\old\\nowhere.mp3", "", 0},
    };
    const auto index = IndexOf({
        "D:\\New\\Song.mp3",
        "D:\\y\\Other\\Album\\01.mp3",
        "D:\\x\\Artist\\Album\\01.mp3",
        "D:\\z\\01.mp3",
        "D:\\x\\Live\\02.mp3",
        "D:\\y\\Live\\02.mp3",
        "D:\\a\\Intro.mp3",
        "D:\\b\\intro.MP3",
        "E:\\quiet\\loud.mp3",
        "D:\\New\\\xC3\xA4rger \xCF\x83\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82.mp3",
        "D:\\New\\\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.FLAC",
        "D:\\m\\Album\\03.mp3",
        "D:\\n\\Other\\03.mp3",
        "D:\\New\\Song.mp3.bak",
        "D:\\New\\Song(1).mp3",
    });
    PlaylistStore store;
    store.Begin(u"C:\\lists\\a.m3u8");
    store.SetEncoding(TextEncoding::Utf8);
    for (const Case& c : cases) {
        store.Append("", c.location);
        store.SetChecked(store.Count() - 1, PlaylistStore::kMissing);
    }
    const FoundFiles found = MatchMissing(store, *index, false);
    EXPECT_EQ(found.missing, std::size(cases));
    std::size_t foundRows = 0, severalRows = 0;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        SCOPED_TRACE(cases[row].location);
        const Case& c = cases[row];
        const auto relinked = std::find_if(found.found.begin(), found.found.end(),
                                           [&](const auto& f) { return f.row == row; });
        const auto several = std::find_if(found.several.begin(), found.several.end(),
                                          [&](const auto& s) { return s.row == row; });
        if (*c.found != '\0') {
            ASSERT_NE(relinked, found.found.end());
            EXPECT_EQ(relinked->path, Utf16(c.found));
            ++foundRows;
        } else {
            EXPECT_EQ(relinked, found.found.end());
        }
        if (c.several != 0) {
            ASSERT_NE(several, found.several.end());
            EXPECT_EQ(several->candidates.size(), c.several);
            ++severalRows;
        } else {
            EXPECT_EQ(several, found.several.end());
        }
    }
    EXPECT_EQ(found.found.size(), foundRows);
    EXPECT_EQ(found.several.size(), severalRows);
    EXPECT_EQ(found.notFound, std::size(cases) - foundRows - severalRows);
}

TEST(MatchMissing, LooksOnlyForLocalFilesKnownMissing) {
    const auto index =
        IndexOf({"D:\\m\\a.mp3", "D:\\m\\b.mp3", "D:\\m\\c.mp3", "D:\\m\\d.mp3", "D:\\m\\e.mp3"});
    PlaylistStore store;
    store.Begin(u"C:\\a.m3u");
    store.SetEncoding(TextEncoding::Ansi);
    store.Append("", "http://host/a.mp3");         // a stream, even one said missing
    store.Append("", "\\\\server\\share\\b.mp3");  // another machine's
    store.Append("", "\\\\.\\C:\\c.mp3");          // a device
    store.Append("", "C:\\old\\d.mp3");            // not checked yet
    store.Append("", "C:\\old\\e.mp3");            // exists
    for (std::size_t row = 0; row < 3; ++row)
        store.SetChecked(row, PlaylistStore::kMissing);
    store.SetChecked(4, PlaylistStore::kExists);

    FoundFiles found = MatchMissing(store, *index, false);
    EXPECT_EQ(found.missing, 0u);
    EXPECT_TRUE(found.found.empty());
    // From a playlist on the network, another machine's path is looked for; a device never.
    found = MatchMissing(store, *index, true);
    EXPECT_EQ(found.missing, 1u);
    ASSERT_EQ(found.found.size(), 1u);
    EXPECT_EQ(found.found[0].row, 1u);
    EXPECT_EQ(found.found[0].path, u"D:\\m\\b.mp3");
}

TEST(TopFolders, KeepsEachFolderOnce) {
    const std::vector<std::u16string> tops = TopFolders({
        u"D:\\Music\\",
        u"d:/music/Rock",  // inside the first
        u"D:\\MUSIC",      // the first again
        u"D:\\Musicals",   // beside it, not inside
        u"E:",             // a drive's root
        u"E:\\x",
        u"",
    });
    EXPECT_EQ(tops, (std::vector<std::u16string>{u"D:\\Music", u"D:\\Musicals", u"E:\\"}));
}

// A made-up tree: each folder path (ending with '\\') and its entries. A folder named "loop"
// is a junction back to its parent's parent, which the look must never follow.
class FakeWalker final : public FolderWalker {
  public:
    struct Item {
        std::u16string name;
        bool folder;
        bool reparse;
    };
    std::map<std::u16string, std::vector<Item>> tree;
    std::set<std::u16string> failing;

    bool ListFolder(const std::u16string& folder, const Entry& entry, std::stop_token) override {
        {
            const std::lock_guard lock(mutex);
            listed.push_back(folder);
        }
        if (failing.count(folder) != 0) return false;
        auto at = tree.find(folder);
        if (at == tree.end()) return false;
        for (const Item& item : at->second)
            entry(item.name, item.folder, item.reparse);
        return true;
    }
    std::mutex mutex;
    std::vector<std::u16string> listed;
};

TEST(FileLook, ListsEveryFolderOnceAndNeverFollowsAJunction) {
    auto walker = std::make_shared<FakeWalker>();
    walker->tree[u"C:\\m\\"] = {{u"a", true, false}, {u"top.mp3", false, false}};
    walker->tree[u"C:\\m\\a\\"] = {
        {u"b", true, false}, {u"loop", true, true}, {u"one.mp3", false, false}};
    walker->tree[u"C:\\m\\a\\b\\"] = {{u"two.mp3", false, false}, {u"link.mp3", false, true}};
    // Followed, the junction would list C:\m again, and again.
    walker->tree[u"C:\\m\\a\\loop\\"] = walker->tree[u"C:\\m\\"];
    walker->tree[u"C:\\m\\x\\"] = {};
    walker->failing.insert(u"C:\\m\\x\\");
    walker->tree[u"C:\\m\\"].push_back({u"x", true, false});

    for (const unsigned threads : {1u, 4u}) {
        walker->listed.clear();
        FileLook look(walker, threads);
        // The second folder lies inside the first: listed once.
        look.Start({u"C:\\m\\", u"C:\\m\\a"});
        ASSERT_EQ(look.Wait(), FileLook::State::Done);
        const LookProgress progress = look.Progress();
        EXPECT_EQ(progress.files, 4u);
        EXPECT_EQ(progress.folders, 3u);
        EXPECT_EQ(progress.failed, 1u);
        std::multiset<std::u16string> listed(walker->listed.begin(), walker->listed.end());
        EXPECT_EQ(listed, (std::multiset<std::u16string>{u"C:\\m\\", u"C:\\m\\a\\",
                                                         u"C:\\m\\a\\b\\", u"C:\\m\\x\\"}));
        // Breadth-first: one thread lists the folders a level at a time.
        if (threads == 1) {
            EXPECT_EQ(walker->listed.back(), u"C:\\m\\a\\b\\");
        }

        const std::unique_ptr<FileIndex> index = look.TakeIndex();
        ASSERT_NE(index, nullptr);
        std::set<std::u16string> paths;
        std::u16string path;
        for (std::uint32_t file = 0; file < index->Files(); ++file) {
            index->FilePath(file, path);
            paths.insert(path);
        }
        EXPECT_EQ(paths,
                  (std::set<std::u16string>{u"C:\\m\\top.mp3", u"C:\\m\\a\\one.mp3",
                                            u"C:\\m\\a\\b\\two.mp3", u"C:\\m\\a\\b\\link.mp3"}));
    }
}

// A folder whose listing hangs until the test lets it go, as a server that does not answer.
class StuckWalker final : public FolderWalker {
  public:
    bool ListFolder(const std::u16string&, const Entry& entry, std::stop_token) override {
        entered.store(true);
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        entry(u"late.mp3", false, false);
        entry(u"deeper", true, false);
        left.store(true);
        return true;
    }
    std::atomic<bool> entered{false}, released{false}, left{false};
};

TEST(FileLook, CancelReturnsAtOnceWhileAListingHangs) {
    auto walker = std::make_shared<StuckWalker>();
    {
        FileLook look(walker, 2);
        look.Start({u"\\\\server\\share"});
        while (!walker->entered.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(look.Poll(), FileLook::State::Looking);
        EXPECT_EQ(look.Progress().folder, u"\\\\server\\share\\");
        look.Cancel();
        EXPECT_EQ(look.Poll(), FileLook::State::Cancelled);
        EXPECT_EQ(look.TakeIndex(), nullptr);
    }
    // The look is gone; its thread comes back later and lists nothing more.
    walker->released.store(true);
    while (!walker->left.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The same through a stop token.
    walker->entered.store(false);
    walker->released.store(false);
    std::stop_source stop;
    std::thread stopper([&] {
        while (!walker->entered.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop.request_stop();
    });
    EXPECT_EQ(LookForFiles({u"D:\\"}, walker, stop.get_token(), 2), nullptr);
    stopper.join();
    walker->released.store(true);
    // The walker outlives the look's threads, which hold it: nothing to wait for here.
}

// Every field of a row that the store gives out, to compare a row before and after.
struct RowFields {
    std::string name, location;
    bool prefixed, checked, exists, notAsked, relinked;
    LocationForm form;
    int image;
    std::u16string locationText, shownLocation, copied;
    std::size_t prefix;
    bool bytes;
    std::u16string head;
    std::string tail;
    bool copies;
    bool operator==(const RowFields&) const = default;
};

RowFields FieldsOf(const PlaylistStore& store, std::size_t row) {
    RowFields f{};
    f.name = store.Name(row);
    f.location = store.Location(row);
    f.prefixed = store.Prefixed(row);
    f.checked = store.Checked(row);
    f.exists = store.Exists(row);
    f.notAsked = store.NotAsked(row);
    f.relinked = store.Relinked(row);
    f.form = store.Form(row);
    f.image = store.Image(row);
    f.prefix = store.LocationText(row, f.locationText);
    store.ShownLocation(row, f.shownLocation);
    std::u16string_view head;
    std::string_view tail;
    f.bytes = store.ShownLocationBytes(row, head, tail);
    if (f.bytes) f.head = head, f.tail = tail;
    std::vector<char16_t> out;
    std::size_t at = 0;
    f.copies = store.CopyText(row, out, at);
    f.copied.assign(out.data(), at);
    return f;
}

TEST(StoreRelink, UndoRestoresEveryFieldOfEveryRow) {
    PlaylistStore store;
    store.Begin(u"C:\\lists\\a.m3u8");
    store.SetEncoding(TextEncoding::Utf8);
    store.Append("One", "Music\\one.mp3");  // gets the playlist's drive
    store.Append("Two", "file:///D:/Caf%C3%A9/two.mp3");
    store.Append("Three", "D:\\Caf\xC3\xA9\\thr%20ee.mp3");
    store.Append("Four", "D:\\four.mp3");
    store.SetChecked(0, PlaylistStore::kMissing);
    store.SetChecked(1, PlaylistStore::kMissing);
    store.SetChecked(2, PlaylistStore::kFoundDecoded);
    store.SetChecked(3, PlaylistStore::kMissing);
    store.SetImage(3, 7);
    auto fields = [&] {
        std::vector<RowFields> all;
        for (std::size_t row = 0; row < store.Count(); ++row)
            all.push_back(FieldsOf(store, row));
        return all;
    };
    const std::vector<RowFields> asRead = fields();

    ASSERT_TRUE(store.Relink({{0, u"E:\\Music\\one.mp3"}, {1, u"E:\\Caf\u00E9\\two.mp3"}}));
    for (const std::size_t row : {0u, 1u}) {
        const RowFields f = FieldsOf(store, row);
        const std::u16string path = row == 0 ? u"E:\\Music\\one.mp3" : u"E:\\Caf\u00E9\\two.mp3";
        EXPECT_TRUE(f.relinked && f.checked && f.exists && !f.notAsked && !f.prefixed);
        EXPECT_EQ(f.locationText, path);
        EXPECT_EQ(f.prefix, 0u);
        EXPECT_EQ(f.shownLocation, path);
        EXPECT_FALSE(f.bytes);
        EXPECT_TRUE(f.copies);
        EXPECT_EQ(f.copied, path);
        EXPECT_EQ(f.name, asRead[row].name);
        EXPECT_EQ(f.location, asRead[row].location);
    }
    store.SetImage(0, 5);  // its type's image, as the window gives it
    const std::vector<RowFields> afterFirst = fields();

    // A second step relinks a relinked row again, twice, and two others.
    ASSERT_TRUE(store.Relink(
        {{0, u"F:\\one.mp3"}, {2, u"F:\\three.mp3"}, {0, u"G:\\one.mp3"}, {3, u"F:\\four.mp3"}}));
    EXPECT_EQ(FieldsOf(store, 0).locationText, u"G:\\one.mp3");
    std::vector<std::size_t> rows;
    ASSERT_TRUE(store.UndoRelink(&rows));
    EXPECT_EQ(fields(), afterFirst);
    EXPECT_EQ(std::set<std::size_t>(rows.begin(), rows.end()), (std::set<std::size_t>{0, 2, 3}));
    ASSERT_TRUE(store.UndoRelink());
    EXPECT_EQ(fields(), asRead);
    EXPECT_FALSE(store.CanUndoRelink());
    EXPECT_FALSE(store.UndoRelink());

    // Opening another playlist drops the steps.
    ASSERT_TRUE(store.Relink({{3, u"F:\\four.mp3"}}));
    EXPECT_TRUE(store.CanUndoRelink());
    store.Begin(u"C:\\b.m3u");
    EXPECT_FALSE(store.CanUndoRelink());
}

}  // namespace
}  // namespace sonvista

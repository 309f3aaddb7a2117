// When the main window's commands may run, and the text Copy as path gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_rules.h"
#include "app/commands.h"
#include "app/copy_as_path.h"

namespace sonvista::app {
namespace {

// A store of one row of each kind: a file found, one missing, a stream, one not checked yet.
class CommandRules : public ::testing::Test {
  protected:
    enum Row { kFound, kMissing, kStream, kUnchecked, kRows };
    void SetUp() override {
        store.Begin(u"C:\\lists\\a.m3u");
        store.SetEncoding(TextEncoding::Utf8);
        for (const char* location :
             {"C:\\music\\a.mp3", "C:\\music\\gone.mp3", "http://radio/live", "C:\\music\\b.mp3"})
            ASSERT_TRUE(store.Append("", location));
        store.SetChecked(kFound, PlaylistStore::kExists);
        store.SetChecked(kMissing, PlaylistStore::kMissing);
        store.SetChecked(kStream, PlaylistStore::kNotAsked);
    }
    CommandFacts Selecting(std::initializer_list<int> rows) {
        SelectedRows selection;
        for (int row : rows)
            selection.Set(row, row, true);
        RowView view;
        view.Reset(store.Count());
        return FactsOf(store, view, selection, rows.size());
    }
    PlaylistStore store;
};

TEST_F(CommandRules, RowCommandsFollowTheSelectedRowsKind) {
    struct Case {
        const char* what;
        std::initializer_list<int> rows;
        bool open, location, properties;
    };
    const Case cases[] = {
        {"a file found", {kFound}, true, true, true},
        {"a missing file", {kMissing}, false, true, false},
        {"a stream", {kStream}, false, false, false},
        {"a row not checked yet", {kUnchecked}, false, false, false},
        {"a missing file and a stream", {kMissing, kStream}, false, true, false},
        {"a file found among others", {kStream, kFound, kMissing}, true, true, true},
        {"nothing", {}, false, false, false},
    };
    for (const Case& c : cases) {
        const CommandFacts facts = Selecting(c.rows);
        EXPECT_EQ(CommandEnabled(ID_OPEN_FILE, facts), c.open) << c.what;
        EXPECT_EQ(CommandEnabled(ID_OPEN_FILE_LOCATION, facts), c.location) << c.what;
        EXPECT_EQ(CommandEnabled(ID_PROPERTIES, facts), c.properties) << c.what;
        // The copies take any selected row, a stream's text included.
        EXPECT_EQ(CommandEnabled(ID_COPY, facts), c.rows.size() > 0) << c.what;
        EXPECT_EQ(CommandEnabled(ID_COPY_AS_PATH, facts), c.rows.size() > 0) << c.what;
        // The selection's own commands and the others need no selection.
        for (unsigned id : {ID_SELECT_ALL, ID_SELECT_MISSING, ID_INVERT_SELECTION, ID_OPEN,
                            ID_ABOUT, ID_AUTHOR, ID_EXIT})
            EXPECT_TRUE(CommandEnabled(id, facts)) << c.what << ", command " << id;
    }
}

TEST_F(CommandRules, ManyRowsAreNeverOpenedAtOnce) {
    PlaylistStore many;
    many.Begin(u"C:\\a.m3u");
    RowView view;
    SelectedRows selection;
    for (std::size_t row = 0; row <= kRowsAtOnce; ++row) {
        ASSERT_TRUE(many.Append("", "C:\\a.mp3"));
        many.SetChecked(row, PlaylistStore::kExists);
    }
    view.Reset(many.Count());
    selection.Set(0, static_cast<int>(kRowsAtOnce) - 1, true);
    EXPECT_TRUE(CommandEnabled(ID_OPEN_FILE, FactsOf(many, view, selection, kRowsAtOnce)));
    selection.Set(0, static_cast<int>(kRowsAtOnce), true);
    const CommandFacts facts = FactsOf(many, view, selection, kRowsAtOnce + 1);
    for (unsigned id : {ID_OPEN_FILE, ID_OPEN_FILE_LOCATION, ID_PROPERTIES})
        EXPECT_FALSE(CommandEnabled(id, facts)) << "command " << id;
    EXPECT_TRUE(CommandEnabled(ID_COPY, facts));
}

TEST(CommandRulesEmpty, AnEmptyListOffersOpenAndTheDialogsOnly) {
    PlaylistStore store;
    const CommandFacts facts = FactsOf(store, RowView(), SelectedRows(), 0);
    for (unsigned id : {ID_OPEN, ID_ABOUT, ID_AUTHOR, ID_EXIT})
        EXPECT_TRUE(CommandEnabled(id, facts)) << "command " << id;
    for (unsigned id : {ID_COPY, ID_COPY_AS_PATH, ID_SELECT_ALL, ID_SELECT_MISSING,
                        ID_INVERT_SELECTION, ID_FILTER, ID_OPEN_FILE, ID_OPEN_FILE_LOCATION,
                        ID_PROPERTIES, ID_FIND_MISSING, ID_UNDO, ID_CHOOSE_FILE, 0, 999})
        EXPECT_FALSE(CommandEnabled(id, facts)) << "command " << id;
}

// Find missing files, Undo and Choose file wait for the checks and any look to be over; Find
// needs a missing row, Undo a step to take back, Choose file one row alone with files offered.
TEST(CommandRulesFind, WaitForTheChecksAndNeedSomethingToActOn) {
    struct Case {
        const char* what;
        bool settled;
        std::size_t missing, selected;
        bool canUndo, candidates;
        bool find, undo, choose;
    };
    const Case cases[] = {
        {"missing rows, the checks over", true, 3, 0, false, false, true, false, false},
        {"missing rows while the checks or a look go on", false, 3, 1, true, true, false, false,
         false},
        {"nothing missing", true, 0, 0, false, false, false, false, false},
        {"a step to take back, nothing missing any more", true, 0, 0, true, false, false, true,
         false},
        {"one row with files offered", true, 1, 1, true, true, true, true, true},
        {"that row among others", true, 1, 2, true, true, true, true, false},
        {"one row with nothing offered", true, 1, 1, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        CommandFacts facts;
        facts.rows = 5;
        facts.playlist = true;
        facts.settled = c.settled;
        facts.missing = c.missing;
        facts.selected = c.selected;
        facts.canUndo = c.canUndo;
        facts.selectedHasCandidates = c.candidates;
        EXPECT_EQ(CommandEnabled(ID_FIND_MISSING, facts), c.find) << c.what;
        EXPECT_EQ(CommandEnabled(ID_UNDO, facts), c.undo) << c.what;
        EXPECT_EQ(CommandEnabled(ID_CHOOSE_FILE, facts), c.choose) << c.what;
    }
}

// Explorer's form: full paths in double quotes, CR LF between them and none after the last; a
// stream or a device as listed.
TEST(CopyAsPath, QuotesEveryFullPathAndGivesStreamsAsListed) {
    class Resolver final : public PathResolver {
      public:
        bool FullPath(const char16_t* path, std::u16string& out) override {
            out = u"D:\\lists\\" + std::u16string(path).substr(2);
            return true;
        }
    } resolver;
    PlaylistStore store;
    store.Begin(u"D:\\lists\\a.m3u");
    for (const char* location : {"C:\\a b.mp3", "music/b.mp3", "http://radio/live?x=\"1\"",
                                 "\\\\.\\COM1", "\\\\server\\share\\c.mp3"})
        ASSERT_TRUE(store.Append("", location));
    RowView view;
    view.Reset(store.Count());
    SelectedRows selection;
    selection.Set(0, 4, true);
    EXPECT_EQ(PathsText(store, view, selection, resolver),
              u"\"C:\\a b.mp3\"\r\n\"D:\\lists\\music\\b.mp3\"\r\nhttp://radio/live?x=\"1\"\r\n"
              u"\\\\.\\COM1\r\n\"\\\\server\\share\\c.mp3\"");
    // In the order the list shows: sorted on the location, from the last.
    ASSERT_TRUE(view.Sort(store, SortText::Location, SortDirection::Descending));
    selection.Set(2, 4, false);
    EXPECT_EQ(PathsText(store, view, selection, resolver),
              u"http://radio/live?x=\"1\"\r\n\"D:\\lists\\music\\b.mp3\"");
}

}  // namespace
}  // namespace sonvista::app

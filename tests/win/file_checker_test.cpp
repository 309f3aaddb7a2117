// The existence test answered every way, by directory search, by attribute query and from a
// listing of the folder, on real files: each must give the expected answer in every row
// (wildcard rows: the search only; a listing answers only the names it knows as written).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/file_checker.h"
#include "temp_folder.h"

namespace sonvista::win {
namespace {

using test::TempFolder;
using test::WriteFileAt;

// One row of the table: the name becomes the test's name, and the location, once expanded, must
// get the expected answer from every way of checking that the row allows.
struct Case {
    const char* name;
    const char* location;  // UTF-8; %D is the test folder; %SHORT, %LEN259, %LONG are made in setup
    bool expected;
    bool wildcard = false;  // only the search understands it
};

// "東京 🎵.mp3"
constexpr const wchar_t* kWideName = L"\u6771\u4EAC \U0001F3B5.mp3";

// gtest prints a parameter through PrintTo when it can find one, so failure messages show the
// row's name instead of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Sets a file's last-write time to a local calendar time and reads it back.
bool SetLocalWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour,
                       WORD minute, WORD second) {
    // Zero-initialised, so the milliseconds and the day of the week are zero.
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    FILETIME local, utc, back;
    // The time is given as local, so it is converted to UTC before it is stored; a date the
    // conversion cannot represent makes the whole call return false.
    if (!SystemTimeToFileTime(&st, &local) || !LocalFileTimeToFileTime(&local, &utc)) return false;
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok =
        SetFileTime(h, nullptr, nullptr, &utc) && GetFileTime(h, nullptr, nullptr, &back);
    CloseHandle(h);
    // True only when the time read back equals the time written, so a file system that stores a
    // different time fails setup instead of quietly changing what a row tests.
    return ok && CompareFileTime(&utc, &back) == 0;
}

// Every row shares one folder tree that is built once per suite; each row's SetUp only checks that
// the build went well.
class FileCheckerTable : public ::testing::TestWithParam<Case> {
  protected:
    // Setup failures are not asserted here; the first one is kept in problem_, and each row then
    // fails with its name.
    static void SetUpTestSuite() {
        folder_ = new TempFolder("probe");
        const TempFolder& d = *folder_;
        // problem_ is static and outlives a run, so it is cleared before a repeated run of the
        // suite.
        problem_.clear();
        // Only the first failure is kept, so the message names the earliest step that went wrong.
        auto need = [](bool ok, const char* what) {
            if (!ok && problem_.empty()) problem_ = what;
        };
        need(WriteFileAt(d / "file.mp3", "x"), "file.mp3");
        need(CreateDirectoryA((d / "dir").c_str(), nullptr), "dir");
        need(WriteFileAt(d / "a long file name.mp3", "x"), "long name");
        need(CreateDirectoryA((d / "wild").c_str(), nullptr), "wild");
        need(WriteFileAt(d / "wild\\song.mp3", "x"), "wild\\song.mp3");
        need(CreateDirectoryA((d / "old").c_str(), nullptr), "old");
        // The name has characters that a narrow path cannot carry, so the file is written through
        // its wide form.
        need(WriteFileAt(d / std::wstring(kWideName), "x"), "a name beyond the ANSI code page");
        need(WriteFileAt(d / "old\\song.mp3", "x"), "old\\song.mp3");
        need(WriteFileAt(d / "hidden.mp3", "x") &&
                 SetFileAttributesA((d / "hidden.mp3").c_str(), FILE_ATTRIBUTE_HIDDEN),
             "hidden.mp3");
        need(WriteFileAt(d / "system.mp3", "x") &&
                 SetFileAttributesA((d / "system.mp3").c_str(), FILE_ATTRIBUTE_SYSTEM),
             "system.mp3");
        // The first four files lie on either side of 1 Jan 1980 and of the end of 2107, the edges
        // the WrittenBefore1980 to WrittenAfter2107 rows expect; old\song.mp3 gets a 1975 date so
        // that StarMatchesOldFile expects no match.
        struct {
            const char* file;
            WORD y, mo, day, h, mi, s;
        } times[] = {{"y1979.mp3", 1979, 12, 31, 23, 59, 59},
                     {"y1980.mp3", 1980, 1, 1, 0, 0, 0},
                     {"y2107.mp3", 2107, 12, 31, 23, 59, 59},
                     {"y2108.mp3", 2108, 1, 1, 0, 0, 0},
                     {"old\\song.mp3", 1975, 5, 5, 12, 0, 0}};
        for (const auto& t : times) {
            need(WriteFileAt(d / t.file, "x"), t.file);
            need(SetLocalWriteTime(d / t.file, t.y, t.mo, t.day, t.h, t.mi, t.s), t.file);
        }
        char shortPath[MAX_PATH] = {};
        need(GetShortPathNameA((d / "a long file name.mp3").c_str(), shortPath, MAX_PATH) > 0,
             "short name");
        short_ = shortPath;
        // When a volume has no 8.3 name for the file, GetShortPathNameA returns the long name,
        // which has no ~, and the ShortName row would then test nothing short.
        need(short_.find('~') != std::string::npos, "short name has no ~");

        // Deep folders: one file whose path is 259 characters, one longer than MAX_PATH.
        std::string deep = d.Path();
        // Each level adds 51 characters, a backslash and 50 d's, while one more level plus 20
        // characters still fits under MAX_PATH; starting from 60 characters the loop goes 111,
        // 162, 213 and stops because 264 is not below 240.
        while (deep.size() + 51 < MAX_PATH - 20) {
            deep += "\\" + std::string(50, 'd');
            need(CreateDirectoryW(TempFolder::Long(deep).c_str(), nullptr), "deep folder");
        }
        // The file name fills the path to exactly MAX_PATH - 1 = 259 characters: with a
        // 213-character folder it is 45 f's, since 213 + 1 + 45 = 259.
        len259_ = deep + "\\" + std::string(MAX_PATH - 1 - deep.size() - 1, 'f');
        need(WriteFileAt(len259_, "x"), "259-character path");
        // One more level goes beneath the deepest folder, so the next file can go past MAX_PATH.
        deep += "\\" + std::string(50, 'd');
        need(CreateDirectoryW(TempFolder::Long(deep).c_str(), nullptr), "deep folder");
        // The name is sized so the whole path is MAX_PATH + 40 = 300 characters; with a
        // 264-character folder that is 35 g's.
        long_ = deep + "\\" + std::string(MAX_PATH + 40 - deep.size() - 1, 'g');
        need(long_.size() > MAX_PATH && WriteFileAt(long_, "x"), "long path");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // When setup failed, every row fails here with the reason, and none runs against a partial
    // tree.
    void SetUp() override { ASSERT_TRUE(problem_.empty()) << "could not prepare " << problem_; }

    // Turns a row's pattern into a real location by replacing each token with the path or the
    // character made during setup.
    static std::string Expand(const char* pattern) {
        std::string s(pattern);
        const auto replace = [&s](const std::string& token, const std::string& with) {
            // The search starts again from the beginning after each replacement, so every
            // occurrence of the token is replaced.
            for (auto at = s.find(token); at != std::string::npos; at = s.find(token))
                s.replace(at, token.size(), with);
        };
        replace("%SHORT", short_);
        replace("%LEN259", len259_);
        replace("%LONG", long_);
        // Puts a real NUL byte inside the string, so the location goes on past its terminator; the
        // EndsAtNul and MissingBeforeNul rows expect the checker to stop at that byte.
        replace("%NUL", std::string(1, '\0'));
        replace("%D", folder_->Path());
        return s;
    }

    // Static, so the one folder built in SetUpTestSuite serves every row.
    static inline TempFolder* folder_ = nullptr;
    static inline std::string problem_, short_, len259_, long_;
};

TEST_P(FileCheckerTable, BothWaysGiveTheExpectedAnswer) {
    const Case& c = GetParam();
    const std::string text = Expand(c.location);
    std::u16string location;
    // Rows are written in UTF-8 and decoded to UTF-16, so names outside the ANSI code page reach
    // the checker whole.
    DecodeUtf8(text, location);
    SCOPED_TRACE(text);
    EXPECT_EQ(DiskFileChecker::ExistsBySearch(location), c.expected);
    if (!c.wildcard) {
        EXPECT_EQ(DiskFileChecker::ExistsByAttributes(location), c.expected);
    }
    EXPECT_EQ(DiskFileChecker().Exists(location), c.expected);
    // From a listing of its folder, where the listing knows the name.
    const std::u16string_view folder = FolderOf(location);
    // A location with no folder part, such as a bare drive, skips the listing check.
    if (!folder.empty()) {
        bool tooMany = false;
        // A folder that cannot be listed, or that holds more than 1000 entries, gives no listing,
        // and the row then checks nothing from it.
        const auto listing = DiskFileChecker().ListFolder(std::u16string(folder), 1000, tooMany);
        if (listing) {
            // A listing that does not know the name answers nullopt, which value_or treats as
            // agreeing; only a definite answer must match the row.
            EXPECT_EQ(listing->Exists(location, folder.size()).value_or(c.expected), c.expected);
        }
    }
}

// A listing knows the names a folder holds as written, and nothing else; it stops at its room.
TEST(ListFolder, KnowsTheNamesAsWrittenAndStopsAtItsRoom) {
    TempFolder d("listing");
    ASSERT_TRUE(WriteFileAt(d / "Song.mp3", "x"));
    ASSERT_TRUE(CreateDirectoryA((d / "dir").c_str(), nullptr));
    DiskFileChecker probe;
    // The folder ends in a backslash, so folder.size() is the offset at which the name starts in
    // each location passed to Exists.
    const std::u16string folder = test::U16(TempFolder::Wide(d.Path() + "\\"));
    // Starts as true so the test shows that the call itself sets it to false.
    bool tooMany = true;
    const auto listing = probe.ListFolder(folder, 10, tooMany);
    ASSERT_TRUE(listing);
    EXPECT_FALSE(tooMany);
    // nullopt means the listing cannot answer: another case, a missing name, a trailing dot or a
    // wildcard; a directory is known and answers false.
    const struct {
        const char* name;
        std::optional<bool> answer;
    } cases[] = {{"Song.mp3", true},          {"dir", false},
                 {"song.mp3", std::nullopt},  {"Nope.mp3", std::nullopt},
                 {"Song.mp3.", std::nullopt}, {"S*.mp3", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(listing->Exists(folder + test::U16(TempFolder::Wide(c.name)), folder.size()),
                  c.answer)
            << c.name;
    // ".", "..", the file and the folder: four entries do not fit in three.
    EXPECT_FALSE(probe.ListFolder(folder, 3, tooMany));
    EXPECT_TRUE(tooMany);
    // A missing folder also gives no listing, but with tooMany false, which tells it apart from a
    // folder that overflowed its room.
    EXPECT_FALSE(probe.ListFolder(folder + u"nope\\", 10, tooMany));
    EXPECT_FALSE(tooMany);
}

const Case kCases[] = {
    {"PlainFile", "%D\\file.mp3", true},
    {"OtherCase", "%D\\FILE.MP3", true},
    {"Hidden", "%D\\hidden.mp3", true},
    {"System", "%D\\system.mp3", true},
    {"Directory", "%D\\dir", false},
    {"FileWithTrailingBackslash", "%D\\file.mp3\\", false},
    {"FileWithTrailingSlash", "%D\\file.mp3/", false},
    {"DirWithTrailingBackslash", "%D\\dir\\", false},
    {"BareDriveC", "C:", false},
    {"BareDriveZ", "Z:", false},
    {"DriveRoot", "C:\\", false},
    {"MissingDrive", "Q:\\a.mp3", false},
    {"WrittenBefore1980", "%D\\y1979.mp3", false},
    {"WrittenFirstSecondOf1980", "%D\\y1980.mp3", true},
    {"WrittenLastSecondOf2107", "%D\\y2107.mp3", true},
    {"WrittenAfter2107", "%D\\y2108.mp3", false},
    {"ShortName", "%SHORT", true},
    {"TrailingDot", "%D\\file.mp3.", true},
    {"TrailingSpace", "%D\\file.mp3 ", true},
    {"DirWithTrailingDot", "%D\\dir.", false},
    {"MissingParent", "%D\\nope\\file.mp3", false},
    {"MissingFile", "%D\\nope.mp3", false},
    {"ThroughDotDot", "%D\\dir\\..\\file.mp3", true},
    {"DeviceName", "%D\\nul.mp3", false},
    {"PathOf259Characters", "%LEN259", true},
    {"PathLongerThanMaxPath", "%LONG", false},
    {"EndsAtNul", "%D\\file.mp3%NULjunk", true},
    {"MissingBeforeNul", "%D\\fi%NULle.mp3", false},
    {"StarMatchesFile", "%D\\wild\\*.mp3", true, true},
    {"QuestionMarkMatchesFile", "%D\\wild\\s?ng.mp3", true, true},
    {"DosQuestionMarkMatchesFile", "%D\\wild\\song>mp3", true, true},
    {"StarMatchesNothing", "%D\\wild\\*.txt", false, true},
    {"StarMatchesDirectory", "%D\\wil*", false, true},
    {"StarMatchesOldFile", "%D\\old\\*.mp3", false, true},
    // Not ANSI text: a CJK name with a character beyond the BMP.
    {"NameOfAnyCharacters", "%D\\\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xB5.mp3", true},
    {"WildcardOverAnyCharacters", "%D\\\xE6\x9D\xB1*\xF0\x9F\x8E\xB5.mp3", true, true},
    {"OtherCjkName", "%D\\\xE4\xBA\xAC.mp3", false},
};

// gtest builds the test names from the row names, so each row's name must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Locations, FileCheckerTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                             return std::string(row.param.name);
                         });

// Only a folder that surely does not exist may answer for the files in it.
TEST(FolderMissing, OnlyWhereNothingCanBeInside) {
    TempFolder d("folders");
    ASSERT_TRUE(WriteFileAt(d / "file.mp3", "x"));
    ASSERT_TRUE(CreateDirectoryA((d / "dir").c_str(), nullptr));
    // Only a folder under a missing folder, or on a missing drive, counts as missing; existing
    // folders count as not missing.
    const struct {
        std::string folder;
        bool missing;
    } cases[] = {
        {d / "dir\\", false},         {d.Path() + "\\", false}, {d / "nope\\", true},
        {d / "nope\\deeper\\", true}, {"Q:\\", true},           {"Q:\\nope\\", true},
    };
    DiskFileChecker probe;
    for (const auto& c : cases) {
        const std::wstring folder = TempFolder::Wide(c.folder);
        EXPECT_EQ(probe.FolderMissing(test::U16(folder)), c.missing) << c.folder;
    }
}

}  // namespace
}  // namespace sonvista::win

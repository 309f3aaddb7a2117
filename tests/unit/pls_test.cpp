// PLS playlists, and which format a playlist's first characters name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats.h"
#include "core/pls.h"
#include "support/literal_pls.h"
#include "support/memory_source.h"

namespace sonvista {
namespace support {
void PrintTo(const Row& r, std::ostream* os);
}  // namespace support

namespace {

using support::Row;

struct Read {
    std::vector<Row> rows;
    TextEncoding encoding;
};

// The bytes through the reader, in reads of varying size.
Read ReadPls(const std::string& bytes, std::u16string_view path = u"C:\\lists\\a.pls") {
    support::MemorySource source(bytes, support::VaryingReads{});
    PlsReader reader(source, path);
    PlaylistState state;
    Read got;
    EXPECT_EQ(reader.Read(state,
                          [&] {
                              got.rows.push_back({state.EntryName, state.EntryLocation});
                              state.EntryName.clear();
                              state.EntryLocation.clear();
                              return true;
                          }),
              ReadEnd::Complete);
    EXPECT_EQ(source.closes, 1);
    EXPECT_FALSE(source.readAfterClose);
    got.encoding = reader.Encoding();
    return got;
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<Row> rows;
};

TEST(Pls, ListsEntriesInOrderOfTheirNumbers) {
    const Case cases[] = {
        {"order by number, not by line",
         "[playlist]\r\nFile2=b.mp3\r\nTitle2=Two\r\nFile10=c.mp3\r\nFile1=a.mp3\r\n"
         "Title1=One\r\nNumberOfEntries=3\r\nLength1=-1\r\nVersion=2\r\n",
         {{"One", "a.mp3"}, {"Two", "b.mp3"}, {"", "c.mp3"}}},
        {"keys in any case; the value is taken as it is",
         "[PlayList]\nFILE1= a=b.mp3 \ntItLe1=Tom, Jerry\nfile2=\n",
         {{"Tom, Jerry", " a=b.mp3 "}, {"", ""}}},
        {"a title without a file is skipped; gaps and leading zeros in N",
         "[playlist]\r\nTitle1=Nothing\r\nFile003=c.mp3\r\nTitle3=Three\r\nFile7=g.mp3\r\n"
         "File0=zero.mp3\r\nFileX=x.mp3\r\nFile-1=m.mp3\r\nFile=none.mp3\r\n",
         {{"Three", "c.mp3"}, {"", "g.mp3"}}},
        {"N of any length",
         "File100000000000000000000=z.mp3\nFile99999999999999999999=y.mp3\n",
         {{"", "y.mp3"}, {"", "z.mp3"}}},
        {"the first of two lines with one key counts",
         "File1=a.mp3\nFile1=b.mp3\nTitle1=A\nTitle1=B\n",
         {{"A", "a.mp3"}}},
        {"CR, LF and CR LF end lines; the last line needs no end",
         "[playlist]\rFile1=a.mp3\rTitle1=A\nFile2=b.mp3\r\nTitle2=B\r\n\r\nFile3=c.mp3",
         {{"A", "a.mp3"}, {"B", "b.mp3"}, {"", "c.mp3"}}},
        {"nothing but the header", "[playlist]\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadPls(c.bytes).rows, c.rows);
        EXPECT_EQ(support::LiteralPls(c.bytes), c.rows) << "the literal rules agree";
    }
}

TEST(Pls, TextIsReadAsAnM3uPlaylistsIs) {
    // UTF-16 with its mark, made UTF-8; valid UTF-8 without a mark; neither: ANSI.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("File1=\xE9.mp3\r\n")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    const Read wide = ReadPls(utf16);
    EXPECT_EQ(wide.rows, (std::vector<Row>{{"", "\xC3\xA9.mp3"}}));
    EXPECT_EQ(wide.encoding, TextEncoding::Utf8);
    EXPECT_EQ(ReadPls("File1=\xC3\xA9.mp3\n").encoding, TextEncoding::Utf8);
    EXPECT_EQ(ReadPls("File1=\xE9.mp3\n").encoding, TextEncoding::Ansi);
}

TEST(Formats, FirstCharactersNameTheFormat) {
    struct Head {
        std::string bytes;
        HeadKind kind;
    };
    const Head heads[] = {
        {"[playlist]\r\nFile1=a.mp3", HeadKind::Pls},
        {" \r\n\t[PlayList]", HeadKind::Pls},
        {"\xEF\xBB\xBF[playlist]", HeadKind::Pls},
        {std::string("\xFE\xFF\0[\0p\0l\0a\0y\0l\0i\0s\0t\0]", 22), HeadKind::Pls},
        {std::string("\xFF\xFE<\0?\0w\0p\0l\0", 12), HeadKind::Wpl},
        {"<?wpl version=\"1.0\"?>", HeadKind::Wpl},
        {"\n<?xml version=\"1.0\"?><playlist>", HeadKind::MaybeXml},
        {"#EXTM3U\r\n[playlist]", HeadKind::M3u},
        {"[playlist", HeadKind::M3u},
        {"C:\\a.mp3", HeadKind::M3u},
        {"", HeadKind::M3u},
    };
    for (const Head& h : heads)
        EXPECT_EQ(KindOfHead(h.bytes), h.kind) << testing::PrintToString(h.bytes);
}

TEST(Formats, HeadSourceDeliversTheHeadAgainThenTheRest) {
    const std::string bytes = "0123456789abcdef";
    support::MemorySource file(bytes, 3);
    HeadSource source(file, 5);
    EXPECT_EQ(source.Head(), "01234");
    std::string got;
    unsigned char buffer[4];
    for (std::size_t n; (n = source.Read(buffer, sizeof buffer)) != 0;)
        got.append(reinterpret_cast<const char*>(buffer), n);
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(file.readAfterEnd);
}

}  // namespace
}  // namespace sonvista

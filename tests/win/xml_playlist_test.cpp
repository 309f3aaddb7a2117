// WPL and XSPF playlists through XmlLite: which entries they give, what a damaged or hostile
// file gives, and which reader a playlist's first bytes choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xml_playlist.h"
#include "support/memory_source.h"

namespace sonvista::win {
namespace {

struct Entry {
    std::string name, location;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{\"" << e.name << "\", \"" << e.location << "\"}";
}

struct Read {
    ReadEnd end;
    std::vector<Entry> entries;
};

Read ReadXml(const std::string& bytes) {
    support::MemorySource source(bytes, support::VaryingReads{});
    XmlPlaylistReader reader(source);
    PlaylistState state;
    Read got;
    got.end = reader.Read(state, [&] {
        got.entries.push_back({state.EntryName, state.EntryLocation});
        state.EntryName.clear();
        state.EntryLocation.clear();
        return true;
    });
    EXPECT_EQ(source.closes, 1);
    return got;
}

std::string Xspf(const std::string& tracks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>" +
           tracks + "</trackList></playlist>";
}

std::string Wpl(const std::string& media) {
    return "<?wpl version=\"1.0\"?>\r\n<smil><head><title>Mix</title></head><body><seq>" + media +
           "</seq></body></smil>";
}

std::string Nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<x>";
        close += "</x>";
    }
    return open + close;
}

struct Case {
    const char* what;
    std::string bytes;
    ReadEnd end;
    std::vector<Entry> entries;
};

TEST(XmlPlaylist, GivesEntriesAsTheFormatSays) {
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY lol \"lol\">\n"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n]>\n"
        "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><title>&lol3;</title>"
        "<location>a.mp3</location></track></trackList></playlist>";
    const Case cases[] = {
        {"XSPF: entities and character references decoded, <title> optional",
         Xspf("<track><title>Tom &amp; Jerry &#x263A;</title>"
              "<location>file:///C:/Music/a%20b.mp3</location></track>"
              "<track><location>http://radio.example/x?a=1&amp;b=2</location></track>"),
         ReadEnd::Complete,
         {{"Tom & Jerry \xE2\x98\xBA", "file:///C:/Music/a%20b.mp3"},
          {"", "http://radio.example/x?a=1&b=2"}}},
        {"XSPF: relative references decoded, '/' made '\\', blanks around the URI dropped",
         Xspf("<track><location>\n  Album%20One/01%20%C3%A9.flac  \n</location></track>"
              "<track><location>/music/b.mp3</location><location>c.mp3</location></track>"
              "<track><location><![CDATA[d e.mp3]]></location></track>"),
         ReadEnd::Complete,
         {{"", "Album One\\01 \xC3\xA9.flac"}, {"", "\\music\\b.mp3"}, {"", "d e.mp3"}}},
        {"XSPF: a prefix for the namespace; elements of other namespaces and tracks without a "
         "location name nothing",
         "<x:playlist xmlns:x=\"http://xspf.org/ns/0/\" xmlns:o=\"urn:other\"><x:trackList>"
         "<x:track><o:location>no.mp3</o:location><x:title>T</x:title></x:track>"
         "<x:track/><o:track><x:location>no.mp3</x:location></o:track>"
         "<x:track><x:extension><x:location>no.mp3</x:location></x:extension>"
         "<x:location>yes.mp3</x:location></x:track></x:trackList></x:playlist>",
         ReadEnd::Complete,
         {{"", "yes.mp3"}}},
        {"XSPF: a <playlist> outside the namespace is none",
         "<playlist><trackList><track><location>a.mp3</location></track></trackList></playlist>",
         ReadEnd::Complete,
         {}},
        {"WPL: src and trackTitle, entities decoded; a <media> without src names nothing",
         Wpl("<media src=\"..\\Music\\Tom &amp; Jerry.wma\" trackTitle=\"T &lt;1&gt;\"/>"
             "<media/><media tid=\"{x}\"></media>"
             "<media src=\"C:\\b.mp3\"><extra/></media>"),
         ReadEnd::Complete,
         {{"T <1>", "..\\Music\\Tom & Jerry.wma"}, {"", "C:\\b.mp3"}}},
        {"WPL: only <media> of <body><seq>",
         "<smil><head><media src=\"head.mp3\"/></head><body><media src=\"body.mp3\"/>"
         "<seq><par><media src=\"par.mp3\"/></par><media src=\"seq.mp3\"/></seq></body></smil>",
         ReadEnd::Complete,
         {{"", "seq.mp3"}}},
        {"truncated: the entries before the damage",
         Wpl("<media src=\"a.mp3\"/><media src=\"b.mp3\"/><media src=\"c.m").substr(0, 120),
         ReadEnd::Damaged,
         {{"", "a.mp3"}, {"", "b.mp3"}}},
        {"truncated inside a track: the track is not given",
         Xspf("<track><location>a.mp3</location></track><track><location>b.mp3</location>")
             .substr(0, 160),
         ReadEnd::Damaged,
         {{"", "a.mp3"}}},
        {"a DTD with entities is refused before any entry", laughs, ReadEnd::Damaged, {}},
        {"nesting deeper than the limit is damage",
         Wpl("<media src=\"a.mp3\"/>" + Nested(100000)),
         ReadEnd::Damaged,
         {{"", "a.mp3"}}},
        {"nesting up to the limit is read",
         Wpl("<media src=\"a.mp3\"/>" + Nested(kMaxXmlDepth - 4)),
         ReadEnd::Complete,
         {{"", "a.mp3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = ReadXml(c.bytes);
        EXPECT_EQ(got.end, c.end);
        EXPECT_EQ(got.entries, c.entries);
    }
}

TEST(XmlPlaylist, UnicodeFilesAreReadInTheirEncoding) {
    // UTF-16 with its byte-order mark: "é.mp3".
    const std::string text = "<smil><body><seq><media src=\"\xE9.mp3\"/></seq></body></smil>";
    std::string utf16 = "\xFF\xFE";
    for (const char c : text) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    const Read got = ReadXml(utf16);
    EXPECT_EQ(got.end, ReadEnd::Complete);
    EXPECT_EQ(got.entries, (std::vector<Entry>{{"", "\xC3\xA9.mp3"}}));
}

TEST(XmlPlaylist, FirstBytesChooseTheReader) {
    struct Root {
        const char* head;
        XmlRoot root;
    };
    const Root roots[] = {
        {"<?xml version=\"1.0\"?><!-- x --><smil>", XmlRoot::Playlist},
        {"<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">", XmlRoot::Playlist},
        {"<p:playlist xmlns:p=\"http://xspf.org/ns/0/\">", XmlRoot::Playlist},
        {"<playlist version=\"1\">", XmlRoot::Other},
        {"<html><body>", XmlRoot::Other},
        {"<not xml", XmlRoot::Other},
        {"<?xml version=\"1.0\"?><!DOCTYPE playlist [<!ENTITY a \"b\">]><playlist>",
         XmlRoot::Refused},
    };
    for (const Root& r : roots)
        EXPECT_EQ(XmlRootOf(r.head), r.root) << r.head;
}

}  // namespace
}  // namespace sonvista::win

// Playlists made up for the benchmarks and the tests: the entries of a layout of files (a name
// and a location each) and those entries written as M3U, XSPF, WPL, UTF-8 or Windows-1252 text.
// Portable: no system call; where the files are made is the caller's business (bench/run makes
// the benchmarks' trees with these same layouts).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace sonvista::support {

// One entry of a made-up playlist.
struct Entry {
    std::string name;
    std::string location;
};

// The file types of made-up playlists, entry i having type i % 5.
inline constexpr const char* kTypes[] = {"mp3", "ogg", "flac", "wav", "m4a"};

// The name of entry `i`: "Artist NNNNN - Title of track NNNNNNN".
inline std::string EntryName(std::size_t i) {
    char name[64];
    std::snprintf(name, sizeof name, "Artist %05zu - Title of track %07zu", i % 1000, i);
    return name;
}

// The layouts of files the playlists name, under a root such as "C:\bench" or "S:".
enum class Layout {
    Files,    // ROOT\files\dNNNN\NNNNNNN.ext: a thousand files to a folder, five types in turn
    Albums,   // ROOT\albums\aNNNN\NN.mp3: a hundred to a folder (aNN under 10,000 entries)
    Singles,  // ROOT\singles\sNNNNNN\1.mp3: every file in a folder of its own
    Named,    // ROOT\Artist N\Album M\NN Track.mp3: ten to an album, ten albums to an artist
    Missing,  // ROOT\files\nope\N.mp3: a folder that does not exist
};

// The location of entry `i` of `layout` under `root`; `entries` is how many the playlist has
// (the album folders' names are as wide as it needs).
inline std::string LocationOf(Layout layout, const std::string& root, std::size_t i,
                              std::size_t entries) {
    char buf[160];
    switch (layout) {
        case Layout::Files:
            std::snprintf(buf, sizeof buf, "%s\\files\\d%04zu\\%07zu.%s", root.c_str(), i / 1000, i,
                          kTypes[i % 5]);
            break;
        case Layout::Albums:
            std::snprintf(buf, sizeof buf,
                          entries <= 10'000 ? "%s\\albums\\a%02zu\\%02zu.mp3"
                                            : "%s\\albums\\a%04zu\\%02zu.mp3",
                          root.c_str(), i / 100, i % 100);
            break;
        case Layout::Singles:
            std::snprintf(buf, sizeof buf, "%s\\singles\\s%06zu\\1.mp3", root.c_str(), i);
            break;
        case Layout::Named:
            std::snprintf(buf, sizeof buf, "%s\\Artist %zu\\Album %zu\\%02zu Track.mp3",
                          root.c_str(), i / 100 + 1, i / 10 % 10 + 1, i % 10 + 1);
            break;
        case Layout::Missing:
            std::snprintf(buf, sizeof buf, "%s\\files\\nope\\%zu.mp3", root.c_str(), i);
            break;
    }
    return buf;
}

// `n` entries of `layout` under `root`, named by EntryName.
inline std::vector<Entry> MakeEntries(Layout layout, const std::string& root, std::size_t n) {
    std::vector<Entry> entries(n);
    for (std::size_t i = 0; i < n; ++i)
        entries[i] = {EntryName(i), LocationOf(layout, root, i, n)};
    return entries;
}

// The `file:` URI of a plain Windows path: "file:///" and the path with forward slashes, a
// space and a '%' percent-encoded (C:\a b.mp3 is file:///C:/a%20b.mp3).
inline std::string FileUri(const std::string& path) {
    std::string out = "file:///";
    for (const char c : path) {
        if (c == '\\')
            out += '/';
        else if (c == ' ')
            out += "%20";
        else if (c == '%')
            out += "%25";
        else
            out += c;
    }
    return out;
}

// An extended M3U playlist of the entries, each with a length of 3 to 7 minutes; the locations
// as `file:` URIs when `asUris`.
inline std::string M3uText(const std::vector<Entry>& entries, bool asUris = false) {
    std::string out = "#EXTM3U\r\n";
    out.reserve(entries.size() * 110 + 16);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out += "#EXTINF:" + std::to_string(180 + i % 240) + "," + entries[i].name + "\r\n";
        out += asUris ? FileUri(entries[i].location) : entries[i].location;
        out += "\r\n";
    }
    return out;
}

// Text as it stands in XML: the five characters markup takes escaped.
inline std::string XmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The entries as an XSPF playlist, naming the files as `file:` URIs as VLC writes them.
inline std::string XspfText(const std::vector<Entry>& entries) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<playlist xmlns=\"http://xspf.org/ns/0/\" version=\"1\">\n\t<trackList>\n";
    for (const Entry& e : entries)
        out += "\t\t<track>\n\t\t\t<location>" + XmlText(FileUri(e.location)) +
               "</location>\n\t\t\t<title>" + XmlText(e.name) + "</title>\n\t\t</track>\n";
    return out + "\t</trackList>\n</playlist>\n";
}

// The entries as a WPL playlist, naming the files as paths as Windows Media Player does.
inline std::string WplText(const std::vector<Entry>& entries) {
    std::string out =
        "<?wpl version=\"1.0\"?>\r\n<smil>\r\n\t<head>\r\n\t\t<title>Made up</title>\r\n"
        "\t</head>\r\n\t<body>\r\n\t\t<seq>\r\n";
    for (const Entry& e : entries)
        out += "\t\t\t<media src=\"" + XmlText(e.location) + "\" trackTitle=\"" + XmlText(e.name) +
               "\"/>\r\n";
    return out + "\t\t</seq>\r\n\t</body>\r\n</smil>\r\n";
}

// A playlist of non-ASCII names and locations in UTF-8 (`utf8`) and the same characters in
// Windows-1252 (`ansi`): "Chanson n°NNNNNNN - Éléonore NNNNN" at `folder`\dNNNN\NNNNNNN.ext,
// where `folder` (UTF-8) may hold characters of Latin-1 too.
inline void EncodedPlaylists(std::size_t n, const std::string& folder, std::string& utf8,
                             std::string& ansi) {
    utf8 = ansi = "#EXTM3U\r\n";
    char buf[320];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf,
                      "#EXTINF:%zu,Chanson n\xC2\xB0%07zu - \xC3\x89l\xC3\xA9onore %05zu\r\n"
                      "%s\\d%04zu\\%07zu.%s\r\n",
                      180 + i % 240, i, i % 1000, folder.c_str(), i / 1000, i, kTypes[i % 5]);
        const std::string line = buf;
        utf8 += line;
        // Each two-byte sequence of Latin-1's upper half is one byte in Windows-1252.
        for (std::size_t k = 0; k < line.size(); ++k) {
            const auto c = static_cast<unsigned char>(line[k]);
            if ((c == 0xC2 || c == 0xC3) && k + 1 < line.size()) {
                ansi += static_cast<char>((static_cast<unsigned char>(line[k + 1]) & 0x3F) |
                                          (c == 0xC2 ? 0x80 : 0xC0));
                ++k;
            } else {
                ansi += static_cast<char>(c);
            }
        }
    }
}

}  // namespace sonvista::support

// Finding missing files natively: 10,000 missing rows matched against an index of 1,000,000
// files found, many of them sharing their names (every album has its "01 Intro.mp3"), so that
// most rows are told apart by their folders; and the index's bytes per file beside 48 bytes and
// the file's name in UTF-16. Two rows in ten lie in a folder that matches none: the file is
// found when its name is unique, and has several candidates when it is shared.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/file_index.h"
#include "core/relink.h"
#include "core/store.h"
#include "measure.h"
#include "targets.h"

namespace sonvista::bench {
namespace {

constexpr std::size_t kFiles = 1'000'000;
constexpr std::size_t kPerAlbum = 10;
constexpr std::size_t kAlbumsPerArtist = 10;
constexpr std::size_t kMissing = 10'000;

// The name of track `t` of album `album`: half the names are shared by every album.
std::string TrackName(std::size_t album, std::size_t t) {
    char name[96];
    if (t % 2 == 0)
        std::snprintf(name, sizeof name, "%02zu Intro.mp3", t + 1);
    else
        std::snprintf(name, sizeof name, "%02zu Song %07zu of the album.mp3", t + 1, album);
    return name;
}

std::string ArtistName(std::size_t artist) {
    return "Artist " + std::to_string(artist);
}

std::string AlbumName(std::size_t album) {
    return "Album " + std::to_string(album);
}

std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The files as a look finds them: D:\Library\Artist N\Album M\NN name.mp3. Adds the units of
// the names to `nameUnits`.
std::unique_ptr<FileIndex> LibraryIndex(std::size_t& nameUnits) {
    auto index = std::make_unique<FileIndex>();
    const std::uint32_t library = index->AddPath(u"D:\\Library");
    const std::size_t albums = kFiles / kPerAlbum;
    std::uint32_t artistFolder = 0;
    for (std::size_t album = 0; album < albums; ++album) {
        if (album % kAlbumsPerArtist == 0)
            artistFolder = index->AddFolder(library, Wide(ArtistName(album / kAlbumsPerArtist)));
        const std::uint32_t folder = index->AddFolder(artistFolder, Wide(AlbumName(album)));
        for (std::size_t t = 0; t < kPerAlbum; ++t) {
            const std::u16string name = Wide(TrackName(album, t));
            nameUnits += name.size();
            index->AddFile(folder, name, FoldedNameHash(name));
        }
    }
    index->Seal();
    return index;
}

}  // namespace

void RelinkFigures(int runs) {
    std::size_t nameUnits = 0;
    const double start = Now();
    const std::unique_ptr<FileIndex> index = LibraryIndex(nameUnits);
    const double built = Now() - start;

    // The playlist's rows, their old drive gone: every 100th file of the library, missing.
    PlaylistStore store;
    store.Begin(u"E:\\lists\\all.m3u");
    store.SetEncoding(TextEncoding::Ansi);
    const std::size_t step = kFiles / kMissing;
    for (std::size_t i = 0; i < kMissing; ++i) {
        const std::size_t file = i * step + (i % kPerAlbum);
        const std::size_t album = file / kPerAlbum;
        // Two rows in ten were moved from elsewhere: their folders match none.
        const std::string folder = i % 10 >= 8
                                       ? "F:\\Elsewhere\\"
                                       : "F:\\Music\\" + ArtistName(album / kAlbumsPerArtist) +
                                             "\\" + AlbumName(album) + "\\";
        const std::string location = folder + TrackName(album, file % kPerAlbum);
        store.Append("", location);
        store.SetChecked(i, PlaylistStore::kMissing);
    }

    FoundFiles found;
    const Figures match = Time(runs, [&] { found = MatchMissing(store, *index, false); });
    std::printf(
        "Find missing files, natively: %zu missing rows against %zu files found in %zu folders "
        "(index built in %.0f ms; %zu found, %zu with several, %zu not found)\n",
        kMissing, index->Files(), index->Folders(), built * 1e3, found.found.size(),
        found.several.size(), found.notFound);
    Report("relink/match", "10k missing rows matched against 1M files", match);
    const double perFile = static_cast<double>(index->Bytes()) / static_cast<double>(kFiles);
    const double allowed =
        48.0 + 2.0 * static_cast<double>(nameUnits) / static_cast<double>(kFiles);
    Report("relink/index-bytes", "index bytes per file, beside 48 + its name", perFile, allowed,
           Unit::Bytes);
}

}  // namespace sonvista::bench

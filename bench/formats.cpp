// The same entries in other encodings, forms and formats, each opened through the window (a
// drop) beside the plainest form of them in turn: UTF-8 beside Windows-1252, `file:` URIs
// beside plain paths, XSPF and WPL beside M3U. Every file is there (bench/run makes them).
#include <cstdio>

#include "areas.h"
#include "core/store.h"
#include "measure.h"
#include "support/generators.h"
#include "targets.h"
#include "window.h"

namespace sonvista::bench {

namespace {

// Opens each of `paths` in turn, after one untimed open that warms the system's caches; each
// open that lists fewer than `n` rows or finds fewer files makes its figure invalid.
std::vector<Figures> OpenInTurn(const std::vector<std::wstring>& paths,
                                const std::vector<const char*>& names, std::size_t n, int runs) {
    Open(paths[0]);
    std::vector<std::size_t> listed(paths.size(), n), found(paths.size(), n);
    const std::vector<Figures> figures = InTurn(runs, paths.size(), [&](std::size_t k) {
        const double t = Open(paths[k]);
        listed[k] = std::min(listed[k], Window::Rows().Count());
        found[k] = std::min(found[k], Window::Found());
        Pump();
        return t;
    });
    for (std::size_t k = 0; k < paths.size(); ++k)
        if (listed[k] != n || found[k] != n)
            std::printf("  figure invalid: %s: %zu rows, %zu files found (code page %u)\n",
                        names[k], listed[k], found[k], GetACP());
    return figures;
}

}  // namespace

void FormatFigures(std::size_t n, int runsWanted) {
    const int runs = runsWanted > 0 ? runsWanted : 5;

    // Non-ASCII names and locations, through C:\bench\café, which bench/run links to the
    // files' folder.
    std::string utf8, ansi;
    support::EncodedPlaylists(n, "C:\\bench\\caf\xC3\xA9", utf8, ansi);
    std::printf("\nEncodings: %zu entries, non-ASCII names and locations (%d runs in turn)\n", n,
                runs);
    auto e = OpenInTurn({WriteText("C:\\bench\\unicode-ansi.m3u", ansi),
                         WriteText("C:\\bench\\unicode-utf8.m3u", utf8)},
                        {"Windows-1252", "UTF-8"}, n, runs);
    Report("encodings", "UTF-8, beside the same in Windows-1252", e[1], e[0].median);

    // file: URIs beside plain paths, of C:\bench\Artist N\Album M\NN Track.mp3.
    const auto named = support::MakeEntries(support::Layout::Named, "C:\\bench", n);
    std::printf("file: URIs: %zu entries (%d runs in turn)\n", n, runs);
    auto u = OpenInTurn({WriteText("C:\\bench\\named-paths.m3u", support::M3uText(named, false)),
                         WriteText("C:\\bench\\named-uris.m3u", support::M3uText(named, true))},
                        {"paths", "URIs"}, n, runs);
    Report("uris", "file:/// URIs, beside plain paths", u[1], u[0].median);

    // XSPF (file: URIs, as VLC writes them) and WPL (paths, as Windows Media Player does).
    const auto entries = support::MakeEntries(support::Layout::Files, "C:\\bench", n);
    std::printf("Formats: %zu entries (%d runs in turn)\n", n, runs);
    auto f = OpenInTurn({WriteText("C:\\bench\\formats.m3u", support::M3uText(entries)),
                         WriteText("C:\\bench\\formats.xspf", support::XspfText(entries)),
                         WriteText("C:\\bench\\formats.wpl", support::WplText(entries))},
                        {"M3U", "XSPF", "WPL"}, n, runs);
    Report("xspf", "XSPF, beside the same as M3U", f[1], f[0].median);
    Report("wpl", "WPL, beside the same as M3U", f[2], f[0].median);
}

}  // namespace sonvista::bench

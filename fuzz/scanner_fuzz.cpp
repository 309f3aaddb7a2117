// Any bytes as a playlist, delivered in reads of varying sizes: the scanner must end, give the
// rows and leave the texts that the literal rules give, and make every row of the file's own
// bytes, in file order. (A file with a byte-order mark is read as the text in front of the
// scanner leaves it: the mark dropped, or UTF-16 made UTF-8.) The playlist is on a local disk
// and no file exists: the system is never asked about a path that may lead off this machine,
// and a row shows the placeholder image where its location was asked about, the image of rows
// not asked about where it is a stream or leads off this machine. The same text read as a PLS
// playlist must give the entries of the literal PLS rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats.h"
#include "core/paths.h"
#include "core/playlist.h"
#include "core/pls.h"
#include "fuzz_check.h"
#include "support/eager_runner.h"
#include "support/fakes.h"
#include "support/literal_playlist.h"
#include "support/literal_pls.h"
#include "support/memory_source.h"
#include "support/one_by_one.h"

namespace sonvista {
namespace {

using fuzz::StaysOnThisMachine;
using support::Literal;
using support::Row;

// Finds `piece` in `bytes` at or after `from`: byte by byte when it may be spread out (a name
// gathers text from several comment lines), in one run otherwise. Returns where the search
// goes on, or npos.
std::size_t FindFrom(std::string_view bytes, std::size_t from, std::string_view piece,
                     bool inOneRun) {
    if (inOneRun) {
        const std::size_t at = bytes.find(piece, from);
        return at == std::string_view::npos ? at : at + piece.size();
    }
    for (const char ch : piece) {
        from = bytes.find(ch, from);
        if (from == std::string_view::npos) return from;
        ++from;
    }
    return from;
}

}  // namespace
}  // namespace sonvista

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonvista;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    // The bytes the scanner gets: the file's own, but for a byte-order mark (dropped, or the
    // UTF-16 made UTF-8). Each read delivers a size drawn from the input's own hash, so lines
    // and line ends fall across reads everywhere.
    support::MemorySource whole(file, support::VaryingReads{});
    const std::string scanned = support::TextForScanner(whole, false).bytes;
    const std::string_view bytes = scanned;

    const Literal literal = Literal::Of(scanned, "");  // the rows as the scanner assembles them

    // Left over from an earlier playlist: a new load starts from empty texts.
    PlaylistState state;
    state.EntryLocation = "old";
    state.EntryName = "stale";
    support::MemorySource source(file, support::VaryingReads{});
    PlaylistStore store;
    TypeIconCache cache;
    // No file exists, so no icon is ever asked for; the tests run here, in file order.
    support::FileSet probe;
    support::Shell icons;
    support::EagerRunner runner;
    const LoadResult result =
        LoadPlaylist(source, u"C:\\lists\\a.m3u", state, cache, store, probe, icons, runner);
    for (const std::u16string& asked : probe.asked)
        fuzz::Check(StaysOnThisMachine(asked),
                    "a local playlist made the system reach another machine");
    fuzz::Check(icons.calls.empty(), "an icon asked for a missing file");
    for (const support::MemorySource* read : {&whole, &source}) {
        fuzz::Check(!read->askedForNothing, "a read that asks for nothing");
        fuzz::Check(!read->readAfterEnd, "read again after the end of the file");
        fuzz::Check(!read->readAfterClose, "read after close");
    }
    std::vector<Row> rows;
    std::u16string location;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        // Only the location as written (a URI as the path it names) decides whether the system
        // is asked: its decoded form is asked about only where that one was.
        store.LocationText(i, location);
        const bool asked =
            FormOf(store.Location(i)) != LocationForm::Stream && StaysOnThisMachine(location);
        fuzz::Check(store.Image(i) == (asked ? 0 : kNotAskedImage),
                    "a row's image is not what its asking gives");
        rows.push_back({std::string(store.Name(i)), std::string(store.Location(i))});
    }

    fuzz::Check(result == LoadResult::Done, "the load did not read to the end");
    fuzz::Check(source.closes == 1, "the file is not closed once");
    fuzz::Check(rows == literal.rows, "rows differ from the literal rules'");
    fuzz::Check(state.EntryLocation == literal.location, "left-over location differs");
    fuzz::Check(state.EntryName == literal.name, "left-over name differs");

    // Each row's name and then its location, row after row and the left-over texts last, are
    // bytes of the file in file order; a location is one run of them.
    std::size_t at = 0;
    auto follow = [&](const std::string& piece, bool inOneRun) {
        at = FindFrom(bytes, at, piece, inOneRun);
        fuzz::Check(at != std::string_view::npos, "row text is not the file's bytes in order");
    };
    for (const support::Row& row : rows) {
        follow(row.name, false);
        follow(row.location, true);
    }
    follow(state.EntryName, false);
    follow(state.EntryLocation, true);

    // The same text as a PLS playlist: the entries of the literal PLS rules, in order of their
    // numbers, however the reads fall; and the format its first characters name is one.
    (void)KindOfHead(file);
    support::MemorySource plsSource(bytes, support::VaryingReads{});
    PlaylistState plsState;
    std::vector<Row> plsRows;
    ScanPls(plsSource, plsState, [&] {
        plsRows.push_back({plsState.EntryName, plsState.EntryLocation});
        plsState.EntryName.clear();
        plsState.EntryLocation.clear();
        return true;
    });
    fuzz::Check(plsSource.closes == 1 && !plsSource.readAfterClose && !plsSource.readAfterEnd,
                "the PLS reading does not end its file once");
    fuzz::Check(plsRows == support::LiteralPls(bytes), "PLS rows differ from the literal rules'");
    return 0;
}

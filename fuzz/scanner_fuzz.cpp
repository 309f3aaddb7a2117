// Any bytes as a playlist, delivered in reads of varying sizes: the M3U reader must end, give
// the rows and leave the texts that the literal rules give, and make every row of the file's own
// bytes, in file order. (A file with a byte-order mark is read as the text in front of the
// scanner leaves it: the mark dropped, or UTF-16 made UTF-8.) The same text read as a PLS
// playlist must give the entries of the literal PLS rules. Everything runs on the calling
// thread, into nothing but the rows: the store and the checks of a whole load are the load
// target's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry_reader.h"
#include "core/formats.h"
#include "core/pls.h"
#include "fuzz_check.h"
#include "support/literal_playlist.h"
#include "support/literal_pls.h"
#include "support/memory_source.h"
#include "support/one_by_one.h"

namespace sonvista {
namespace {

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

    PlaylistState state;
    support::MemorySource source(file, support::VaryingReads{});
    M3uReader reader(source, u"C:\\lists\\a.m3u");
    std::vector<Row> rows;
    const ReadEnd end = reader.Read(state, [&] {
        rows.push_back({state.EntryName, state.EntryLocation});
        state.EntryName.clear();
        state.EntryLocation.clear();
        return true;
    });
    for (const support::MemorySource* read : {&whole, &source}) {
        fuzz::Check(!read->askedForNothing, "a read that asks for nothing");
        fuzz::Check(!read->readAfterEnd, "read again after the end of the file");
        fuzz::Check(!read->readAfterClose, "read after close");
    }

    fuzz::Check(end == ReadEnd::Complete, "the reading did not end at the end of the file");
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

// The scanner and the core's whole load natively, over playlists held in memory: the scan
// into the rows' store beside a bare memchr line split of the same bytes (no check runs); the
// whole load (scan, checks on the worker threads, every file missing and answered at once,
// images); and the whole load of `file:` URIs beside the same entries as plain paths, every
// file present. Then the list's sort, filter and counts (view.cpp); `--view` runs those alone.
// Then finding missing files (relink.cpp); `--relink` runs those alone.
#include <cstring>
#include <string_view>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/playlist.h"
#include "measure.h"
#include "support/fakes.h"
#include "support/generators.h"
#include "support/memory_source.h"
#include "targets.h"

namespace sonvista::bench {
namespace {

// Runs no check at all: the load is then the scan into the store.
struct NoChecks final : CheckRunner {
    using CheckRunner::Run;
    void Run(const std::function<void(RowFeed&)>& produce, const Check&, CheckRun&) override {
        struct Ignored final : RowFeed {
            void Publish(std::size_t) override {}
        } feed;
        produce(feed);
    }
};

// Every file under C:\bench present, answered at once, in the system's own form of a path
// (backslashes, no percent escapes): a URI not made a path, or not decoded, is missing.
struct AllPresent final : FileChecker {
    bool Exists(const std::u16string& location) override {
        constexpr std::u16string_view kFolder = u"C:\\bench\\";
        return location.starts_with(kFolder) &&
               location.find_first_of(u"/%") == std::u16string::npos;
    }
};

void LoadInto(const std::string& bytes, CheckRunner& runner, FileChecker& checker,
              PlaylistStore& store) {
    support::MemorySource source(bytes);
    PlaylistState state;
    TypeIconCache cache;
    support::Shell icons;
    LoadPlaylist(source, u"C:\\list.m3u", state, cache, store, checker, icons, runner);
}

std::size_t Load(const std::string& bytes, CheckRunner& runner) {
    PlaylistStore store;
    support::NoFiles checker;
    LoadInto(bytes, runner, checker, store);
    return store.Count();
}

std::size_t SplitLines(const std::string& bytes) {
    std::size_t lines = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p))) {
        p = static_cast<const char*>(cr) + 1;
        ++lines;
    }
    return lines;
}

void ScanFigures(std::size_t entries) {
    const std::string bytes =
        support::M3uText(support::MakeEntries(support::Layout::Files, "C:\\Music", entries));
    const auto size = static_cast<double>(bytes.size());
    std::size_t rows = 0, lines = 0, loaded = 0;
    NoChecks none;
    const Figures fresh = Time(1, [&] { rows = Load(bytes, none); });
    const Figures scan = Time(15, [&] { rows = Load(bytes, none); });
    const Figures split = Time(15, [&] { lines = SplitLines(bytes); });
    ThreadedCheckRunner workers;
    const Figures load = Time(15, [&] { loaded = Load(bytes, workers); });
    std::printf("%zu entries, %.1f MB (15 runs; floor: a memchr split of %zu lines)\n", entries,
                size / 1e6, lines);
    if (rows != entries || loaded != entries)
        std::printf("  figure invalid: %zu and %zu rows of %zu\n", rows, loaded, entries);
    Report("scan", "scan into the store", scan, split.median, Unit::Seconds, size);
    Report("scan/fresh", "  its first run, fresh memory", fresh, split.median, Unit::Seconds, size);
    Report("core/load", "whole core load, every file missing", load, split.median, Unit::Seconds,
           size);
}

void UriFigures(std::size_t entries, int runs) {
    const auto named = support::MakeEntries(support::Layout::Named, "C:\\bench", entries);
    const std::string paths = support::M3uText(named, false);
    const std::string uris = support::M3uText(named, true);
    AllPresent files;
    ThreadedCheckRunner workers;
    const std::vector<Figures> figures = InTurn(runs, 2, [&](std::size_t k) {
        return Time(1,
                    [&] {
                        PlaylistStore store;
                        LoadInto(k == 1 ? uris : paths, workers, files, store);
                    })
            .median;
    });
    std::printf(
        "file: URIs, %zu entries, every file present (%d runs in turn; floor: the same "
        "as plain paths)\n",
        entries, runs);
    Report("core/uris", "whole core load of file:/// URIs", figures[1], figures[0].median,
           Unit::Seconds, static_cast<double>(uris.size()));
}

}  // namespace

// view.cpp: the list's sort, filter and counts over 100k and 1M rows, and the memory of a
// sorted view.
void ViewFigures(int runs);

// relink.cpp: 10k missing rows matched against 1M files found, and the index's bytes per file.
void RelinkFigures(int runs);

}  // namespace sonvista::bench

int main(int argc, char** argv) {
    using namespace sonvista::bench;
    // The scan is timed in memory the process already has: a page's first touch costs the
    // kernel's time, not the scanner's. The allocator keeps what the store gives back between
    // runs; the first run of each size, in fresh memory, is on a line of its own. One arena for
    // all threads: the store is filled on the load's own thread, and a thread's arena hands its
    // heaps back to the system once they are empty, whatever the trim threshold.
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_ARENA_MAX, 1);
#endif
    // --view: the view's figures alone.
    if (argc > 1 && std::string_view(argv[1]) == "--view") {
        ViewFigures(5);
        return 0;
    }
    // --relink: finding missing files alone.
    if (argc > 1 && std::string_view(argv[1]) == "--relink") {
        RelinkFigures(5);
        return 0;
    }
    std::printf("Scanner and core, natively, playlists in memory\n");
    for (const std::size_t entries : {10'000u, 100'000u, 1'000'000u})
        ScanFigures(entries);
    UriFigures(100'000, 15);
    ViewFigures(5);
    RelinkFigures(5);
}

// The playlist scanner over playlists held in memory, beside a bare memchr line split of the
// same bytes: what reading a playlist into the rows' store costs before any window or file
// system is involved (no existence test runs). Then, on a line of its own, the whole load of
// the core: scan, existence tests on the worker threads (every file missing, answered by a
// fake probe at once) and the pass over the rows for icons. Last, the whole load of 100,000
// entries named by `file:` URIs beside the same entries as plain paths, every file present.
#include <cstring>
#include <string_view>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench_util.h"
#include "core/playlist.h"
#include "support/fakes.h"
#include "support/memory_source.h"

namespace sonvista::bench {
namespace {

// Runs no test at all: the load is then the scan into the store (every row stays missing).
struct NoProbes final : CheckRunner {
    void Run(const std::function<void(RowFeed&)>& produce, const Test&) override {
        struct Ignored final : RowFeed {
            void Publish(std::size_t) override {}
        } feed;
        produce(feed);
    }
};

// Every file under C:\bench present, answered at once, as the existence tests of files the
// system has just looked at are: any location there in the system's own form (backslashes, no
// percent escapes). A URI not made a path, or not decoded, is missing.
struct AllPresent final : FileChecker {
    bool Exists(const std::u16string& location) override {
        constexpr std::u16string_view kFolder = u"C:\\bench\\";
        return location.starts_with(kFolder) &&
               location.find_first_of(u"/%") == std::u16string::npos;
    }
};

// One load of `bytes` through the core into `store`.
void LoadInto(const std::string& bytes, CheckRunner& runner, FileChecker& probe,
              PlaylistStore& store) {
    support::MemorySource source(bytes);
    PlaylistState state;
    TypeIconCache cache;
    support::Shell icons;
    LoadPlaylist(source, u"C:\\list.m3u", state, cache, store, probe, icons, runner);
}

// One load of `bytes` through the core, every file missing; returns the rows stored.
std::size_t Load(const std::string& bytes, CheckRunner& runner) {
    PlaylistStore store;
    support::NoFiles probe;
    LoadInto(bytes, runner, probe, store);
    return store.Count();
}

// The whole load of `entries` entries as `file:` URIs beside the same as plain paths, runs
// taken in turn. Every file is present, so that every row is tested and then gets its image:
// all the work on its text a row can ask for.
void UriFigures(std::size_t entries, int runs) {
    const std::string paths = MakeNamedPlaylist(entries, false);
    const std::string uris = MakeNamedPlaylist(entries, true);
    AllPresent files;
    ThreadedCheckRunner workers;
    {
        // Untimed, and a check: both name the same files, and find every one.
        PlaylistStore fromPaths, fromUris;
        LoadInto(paths, workers, files, fromPaths);
        LoadInto(uris, workers, files, fromUris);
        std::size_t found = 0, same = 0;
        std::u16string a, b;
        for (std::size_t row = 0; row < fromUris.Count() && row < fromPaths.Count(); ++row) {
            found += fromPaths.Image(row) > 0 && fromUris.Image(row) > 0;
            fromPaths.LocationText(row, a);
            fromUris.LocationText(row, b);
            same += a == b;
        }
        if (fromPaths.Count() != entries || fromUris.Count() != entries || found != entries ||
            same != entries)
            std::printf("  !! %zu and %zu rows, %zu found in both, %zu alike; expected %zu\n",
                        fromPaths.Count(), fromUris.Count(), found, same, entries);
    }
    // Plain paths first, then URIs, in turn.
    const std::vector<Figures> figures = InTurn(runs, 2, [&](std::size_t k) {
        return Time(1,
                    [&] {
                        PlaylistStore store;
                        LoadInto(k == 1 ? uris : paths, workers, files, store);
                    })
            .median;
    });
    const Figures p = figures[0], u = figures[1];
    const auto n = static_cast<double>(entries);
    std::printf(
        "file: URIs, %zu entries, every file present (%d runs each, in turn; %u test "
        "threads)\n",
        entries, runs, workers.Workers());
    char label[96];
    std::snprintf(label, sizeof label, "whole core load, plain paths (%.1f MB)",
                  static_cast<double>(paths.size()) / 1e6);
    Print(label, p, static_cast<double>(paths.size()), n);
    std::snprintf(label, sizeof label, "the same as file:/// URIs (%.1f MB)",
                  static_cast<double>(uris.size()) / 1e6);
    Print(label, u, static_cast<double>(uris.size()), n);
    std::printf("  ratio URIs/paths %.2f   target: <= 1.1x\n", u.median / p.median);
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

}  // namespace
}  // namespace sonvista::bench

int main() {
    using namespace sonvista;
    using namespace sonvista::bench;
    // The scan is timed in memory the process already has: a page's first touch costs the
    // kernel's time, not the scanner's (about 19 us a page on this machine's VM, which alone
    // is 0.5 s for 100 MB). The allocator keeps what the store gives back between runs; the
    // first run of each size, in fresh memory, is printed on its own line.
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    std::printf("Scanner, natively, playlists in memory (15 runs each)\n");
    for (const std::size_t entries : {10'000u, 100'000u, 1'000'000u}) {
        const std::string bytes = MakePlaylist(entries);
        const double mb = static_cast<double>(bytes.size());
        std::size_t rows = 0, lines = 0, loaded = 0;
        NoProbes none;
        const Figures fresh = Time(1, [&] { rows = Load(bytes, none); });
        const Figures scan = Time(15, [&] { rows = Load(bytes, none); });
        const Figures split = Time(15, [&] { lines = SplitLines(bytes); });
        ThreadedCheckRunner workers;
        const Figures load = Time(15, [&] { loaded = Load(bytes, workers); });
        char label[96];
        std::snprintf(label, sizeof label, "scan %zu entries (%.1f MB)", entries, mb / 1e6);
        Print(label, scan, mb, static_cast<double>(rows));
        std::snprintf(label, sizeof label, "  the same, first run (fresh memory)");
        Print(label, fresh, mb, static_cast<double>(rows));
        std::snprintf(label, sizeof label, "memchr split, same bytes (%zu lines)", lines);
        Print(label, split, mb, static_cast<double>(lines) / 2);
        std::printf("  ratio scan/split %.2f   target: >= 1000 MB/s and <= 3.0x the split\n",
                    scan.median / split.median);
        std::snprintf(label, sizeof label, "whole core load, %u test threads", workers.Workers());
        Print(label, load, mb, static_cast<double>(loaded));
        std::printf("\n");
        if (rows != entries || loaded != entries)
            std::printf("  !! expected %zu rows, got %zu and %zu\n", entries, rows, loaded);
    }
    UriFigures(100'000, 15);
}

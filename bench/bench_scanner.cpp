// The playlist scanner over playlists held in memory, beside a bare memchr line split of the
// same bytes: what reading a playlist into the rows' store costs before any window or file
// system is involved (no existence test runs). Then, on a line of its own, the whole load of
// the core: scan, existence tests on the worker threads (every file missing, answered by a
// fake probe at once) and the pass over the rows for icons.
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench_util.h"
#include "core/playlist.h"
#include "support/memory_source.h"

namespace sonvista::bench {
namespace {

struct AllMissing final : FileProbe {
    bool Exists(const std::u16string&) override { return false; }
};
struct NoIcons final : TypeIcons {
    void AppendIconFor(const std::u16string&, std::uint16_t&) override {}
};
// Runs no test at all: the load is then the scan into the store (every row stays missing).
struct NoProbes final : ProbeRunner {
    void Run(const std::function<void(RowFeed&)>& produce, const Test&) override {
        struct Ignored final : RowFeed {
            void Publish(std::size_t) override {}
        } feed;
        produce(feed);
    }
};

// One load of `bytes` through the core; returns the rows stored.
std::size_t Load(const std::string& bytes, ProbeRunner& runner) {
    support::MemorySource source(bytes);
    PlaylistState state;
    TypeIconCache cache;
    PlaylistStore store;
    AllMissing probe;
    NoIcons icons;
    LoadPlaylist(source, u"C:\\list.m3u", state, cache, store, probe, icons, runner);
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
        ThreadedProbeRunner workers;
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
}

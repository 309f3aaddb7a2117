// The playlist scanner over playlists held in memory, beside a bare memchr line split of the
// same bytes: what reading a playlist into the rows' store costs before any window or file
// system is involved (every file is missing, on the calling thread).
#include <cstring>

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
    std::printf("Scanner, natively, playlists in memory (15 runs each)\n");
    for (const std::size_t entries : {10'000u, 100'000u, 1'000'000u}) {
        const std::string bytes = MakePlaylist(entries);
        const double mb = static_cast<double>(bytes.size());
        std::size_t rows = 0, lines = 0;
        const Figures scan = Time(15, [&] {
            support::MemorySource source(bytes);
            PlaylistState state;
            TypeIconCache cache;
            PlaylistStore store;
            AllMissing probe;
            NoIcons icons;
            ThreadedProbeRunner here(1);
            LoadPlaylist(source, u"C:\\list.m3u", state, cache, store, probe, icons, here);
            rows = store.Count();
        });
        const Figures split = Time(15, [&] { lines = SplitLines(bytes); });
        char label[96];
        std::snprintf(label, sizeof label, "scan %zu entries (%.1f MB)", entries, mb / 1e6);
        Print(label, scan, mb, static_cast<double>(rows));
        std::snprintf(label, sizeof label, "memchr split, same bytes (%zu lines)", lines);
        Print(label, split, mb, static_cast<double>(lines) / 2);
        std::printf("  ratio scan/split %.2f   target: >= 1000 MB/s and <= 3.0x the split\n\n",
                    scan.median / split.median);
        if (rows != entries) std::printf("  !! expected %zu rows, got %zu\n", entries, rows);
    }
}

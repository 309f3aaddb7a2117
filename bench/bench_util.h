// Small helpers shared by the benchmarks: playlists made up in memory, and timing by median.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace sonvista::bench {

// An extended M3U playlist of `entries` entries, about 100 bytes each, over five file types.
inline std::string MakePlaylist(std::size_t entries, const std::string& folder = "C:\\Music") {
    static const char* const kTypes[] = {"mp3", "ogg", "flac", "wav", "m4a"};
    std::string out = "#EXTM3U\r\n";
    out.reserve(entries * 104 + 16);
    char line[512];
    for (std::size_t i = 0; i < entries; ++i) {
        const int n =
            std::snprintf(line, sizeof line,
                          "#EXTINF:%zu,Artist %05zu - Title of track %07zu\r\n"
                          "%s\\Artist %05zu\\Track %07zu.%s\r\n",
                          180 + i % 240, i % 1000, i, folder.c_str(), i % 1000, i, kTypes[i % 5]);
        out.append(line, static_cast<std::size_t>(n));
    }
    return out;
}

struct Figures {
    double median = 0, min = 0, max = 0;  // seconds
};

// Runs `fn` `runs` times and reports the median, the fastest and the slowest run.
template <class Fn>
Figures Time(int runs, Fn&& fn) {
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        t.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front(), t.back()};
}

inline void Print(const char* what, const Figures& f, double bytes, double items) {
    std::printf("%-46s median %9.3f ms  (min %9.3f, max %9.3f)  %8.0f MB/s  %7.2f M entries/s\n",
                what, f.median * 1e3, f.min * 1e3, f.max * 1e3, bytes / f.median / 1e6,
                items / f.median / 1e6);
}

}  // namespace sonvista::bench

// Small helpers shared by the benchmarks: playlists made up in memory, and timing by median.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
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

// The location of entry `i` of a playlist of named folders, ten tracks to an album and ten
// albums to an artist: C:\bench\Artist N\Album M\NN Track.mp3 as a plain path, or as the
// `file:` URI naming it, percent-encoded with forward slashes
// (file:///C:/bench/Artist%20N/Album%20M/NN%20Track.mp3).
inline std::string NamedLocation(std::size_t i, bool asUri) {
    char out[128];
    std::snprintf(out, sizeof out,
                  asUri ? "file:///C:/bench/Artist%%20%zu/Album%%20%zu/%02zu%%20Track.mp3"
                        : "C:\\bench\\Artist %zu\\Album %zu\\%02zu Track.mp3",
                  i / 100 + 1, i / 10 % 10 + 1, i % 10 + 1);
    return out;
}

// An extended M3U playlist of those locations, with the names MakePlaylist gives.
inline std::string MakeNamedPlaylist(std::size_t entries, bool asUri) {
    std::string out = "#EXTM3U\r\n";
    out.reserve(entries * 112 + 16);
    char line[128];
    for (std::size_t i = 0; i < entries; ++i) {
        const int n =
            std::snprintf(line, sizeof line, "#EXTINF:%zu,Artist %05zu - Title of track %07zu\r\n",
                          180 + i % 240, i % 1000, i);
        out.append(line, static_cast<std::size_t>(n));
        out += NamedLocation(i, asUri);
        out += "\r\n";
    }
    return out;
}

struct Figures {
    double median = 0, min = 0, max = 0;  // seconds
};

// The median, the fastest and the slowest of times taken one by one.
inline Figures Summary(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front(), t.back()};
}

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
    return Summary(std::move(t));
}

inline void Print(const char* what, const Figures& f, double bytes, double items) {
    std::printf("%-46s median %9.3f ms  (min %9.3f, max %9.3f)  %8.0f MB/s  %7.2f M entries/s\n",
                what, f.median * 1e3, f.min * 1e3, f.max * 1e3, bytes / f.median / 1e6,
                items / f.median / 1e6);
}

}  // namespace sonvista::bench

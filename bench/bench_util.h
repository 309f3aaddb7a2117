// Small helpers shared by the benchmarks: playlists made up in memory, and timing by median.
// What the tests have too (the byte source in memory, the fakes of the system, widening a text)
// comes from tests/support.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace sonvista::bench {

// The file types of the benchmarks' playlists, entry i having type i % 5.
inline constexpr const char* kTypes[] = {"mp3", "ogg", "flac", "wav", "m4a"};

// The name of entry `i`: "Artist NNNNN - Title of track NNNNNNN".
inline std::string EntryName(std::size_t i) {
    char name[64];
    std::snprintf(name, sizeof name, "Artist %05zu - Title of track %07zu", i % 1000, i);
    return name;
}

// The comment line that names entry `i` `name`, with a length of 3 to 7 minutes.
inline std::string InfoLine(std::size_t i, const std::string& name) {
    return "#EXTINF:" + std::to_string(180 + i % 240) + "," + name + "\r\n";
}

// An extended M3U playlist of `entries` entries, about 100 bytes each, over five file types.
inline std::string MakePlaylist(std::size_t entries, const std::string& folder = "C:\\Music") {
    std::string out = "#EXTM3U\r\n";
    out.reserve(entries * 104 + 16);
    char location[512];
    for (std::size_t i = 0; i < entries; ++i) {
        std::snprintf(location, sizeof location, "%s\\Artist %05zu\\Track %07zu.%s\r\n",
                      folder.c_str(), i % 1000, i, kTypes[i % 5]);
        out += InfoLine(i, EntryName(i));
        out += location;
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
    for (std::size_t i = 0; i < entries; ++i) {
        out += InfoLine(i, EntryName(i));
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

// Runs of several cases taken in turn, `runs` rounds of one run each: `run(k)` runs case k once
// and returns its time in seconds. The figures of each case.
template <class Run>
std::vector<Figures> InTurn(int runs, std::size_t cases, Run&& run) {
    std::vector<std::vector<double>> times(cases);
    for (int r = 0; r < runs; ++r)
        for (std::size_t k = 0; k < cases; ++k)
            times[k].push_back(run(k));
    std::vector<Figures> figures;
    for (std::vector<double>& t : times)
        figures.push_back(Summary(std::move(t)));
    return figures;
}

inline void Print(const char* what, const Figures& f, double bytes, double items) {
    std::printf("%-46s median %9.3f ms  (min %9.3f, max %9.3f)  %8.0f MB/s  %7.2f M entries/s\n",
                what, f.median * 1e3, f.min * 1e3, f.max * 1e3, bytes / f.median / 1e6,
                items / f.median / 1e6);
}

}  // namespace sonvista::bench

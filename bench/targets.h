// The benchmarks' targets, in one table, and the line each figure is printed on: the figure,
// the floor it is measured against in the same run, their ratio, and the target. No figure
// passes or fails: the machine and Wine decide too much of them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "measure.h"

namespace sonvista::bench {

struct Target {
    std::string_view key;
    double maxRatio;  // the figure over its floor at most this; 0: none
    double maxValue;  // the figure at most this (seconds, or its unit); 0: none. With a
                      // ratio too, whichever allows more
    double minMBps;   // the bytes it reads per second at least; 0: none
};

// clang-format off
inline constexpr Target kTargets[] = {
    // The scanner and the core natively, playlists in memory.
    {"scan",               3.00, 0,    1000},  // beside a bare memchr line split
    {"scan/fresh",         0,    0,    0},     // its first run, in fresh memory
    {"core/load",          0,    0,    0},     // scan, checks and images: for comparison
    {"core/uris",          1.10, 0,    0},     // file:/// URIs beside plain paths
    // The list's order, filter and counts natively, 100k and 1M rows.
    {"view/sort",          2.00, 0,    0},     // by name, beside a bare stable_sort of the names
    {"view/filter",        1.50, 0,    0},     // a keystroke, beside a bare lowercase + memmem
    {"view/count",         0,    0.010, 0},    // the status counts of 1M rows
    {"view/memory",        2.00, 0,    0},     // MB of the store and view beside the playlist's
    // Finding missing files natively: 10k missing rows, 1M files found.
    {"relink/match",       0,    0.30, 0},     // every row matched
    {"relink/index-bytes", 1.00, 0,    0},     // bytes per file, beside 48 + its UTF-16 name
    // Opening through the window, every file on C:.
    {"open",               1.15, 0,    0},     // beside the check floor
    {"open/list-view",     0.60, 0,    0},     // beside a normal list filled with its checks
    {"open/emptying",      0,    0,    0},     // an empty playlist dropped after a full one
    {"open/peak-memory",   0,    0,    0},     // the peak private memory so far, MB
    {"open/working-set",   1.25, 0,    0},     // MB beside the playlist's MB
    {"open/1m-per-100k",   0,    10.5, 0},     // beside the list-view floor's own
    {"open/after-largest", 0,    0.20, 0},     // 10 entries dropped after the largest list
    {"open/missing",       0,    0.10, 0},     // 10k entries under one missing folder
    {"open/closing",       0,    0.20, 0},     // WM_CLOSE with the largest list loaded
    {"cancel/drop",        0,    0.10, 0},     // 10 entries dropped during the checks
    {"cancel/escape",      0,    0.10, 0},     // Escape in the list during the checks
    // Formats, encodings and URIs, 100k entries.
    {"encodings",          1.20, 0,    0},     // UTF-8 beside the same in Windows-1252
    {"uris",               1.10, 0,    0},     // file:/// URIs beside plain paths
    {"xspf",               1.30, 0,    0},     // beside the same as M3U
    {"wpl",                1.30, 0,    0},     // beside the same as M3U
    // Listings, 100k entries on C:.
    {"listing/albums",     1.15, 0,    0},     // 1,000 folders, beside the check floor
    {"listing/singles",    1.15, 0,    0},     // a folder each, beside the check floor
    {"listing/huge",       1.10, 0,    0},     // 10 of a 200k-file folder, beside 10 of 100
    // Saving 1M rows.
    {"save/m3u8",          1.30, 0,    0},     // beside one WriteFile of the same bytes, flushed
    {"save/xspf",          2.00, 0,    0},     // beside the same rows as M3U8
    // Finding missing files: 100k files in 1,000 folders on C:.
    {"look",               1.30, 0,    0},     // beside a bare FindFirstFileExW walk, as many threads
    // Copy and selection.
    {"select/control-a",   0,    1.00, 0},
    {"select/shift-click", 0,    0.30, 0},     // over 100k rows
    {"copy",               1.20, 0,    0},     // beside a bare SetClipboardData of 3 blocks
    {"copy/staging",       0,    0,    0},     // parts of the copy: for comparison
    {"copy/building",      0,    0,    0},
    // The slow drive, 5,000 entries.
    {"slow/listed",        0,    0.30, 0},     // every row listed
    {"slow/handled",       0,    0.10, 0},     // the longest message the window handled
    {"slow/scroll",        1.50, 0.10, 0},     // a posted scroll, beside the window floor
    {"slow/albums",        1.50, 0,    0},     // last result, beside listing + reading floors
    {"slow/singles",       1.30, 0,    0},     // last result, beside the check floor
    {"slow/last-image",    0,    0,    0},     // the icons wait on the drive too
    // A drive waking up (1.5 s a call): from the post to the message handled.
    {"wake/escape",        0,    0.10, 0},
    {"wake/drop",          0,    0.10, 0},
    {"wake/close",         0,    0.10, 0},
    // Memory per row, bytes, beside the playlist's bytes per row: for comparison.
    {"memory/row",         0,    0,    0},
};
// clang-format on

inline const Target& TargetOf(std::string_view key) {
    for (const Target& t : kTargets)
        if (t.key == key) return t;
    std::fprintf(stderr, "bench: no target \"%.*s\" in targets.h\n", static_cast<int>(key.size()),
                 key.data());
    std::abort();
}

// What a figure counts.
enum class Unit { Seconds, Megabytes, Times, Bytes };

inline void PrintValue(double v, Unit unit) {
    switch (unit) {
        case Unit::Seconds:
            std::printf("%9.1f ms", v * 1e3);
            break;
        case Unit::Megabytes:
            std::printf("%9.1f MB", v);
            break;
        case Unit::Times:
            std::printf("%9.2f x ", v);
            break;
        case Unit::Bytes:
            std::printf("%9.0f B ", v);
            break;
    }
}

// One figure on a line: "what  median (min-max) | floor | ratio | target". `floor` 0: none
// measured. `bytes`: what the figure reads, for a rate.
inline void Report(std::string_view key, const char* what, const Figures& f, double floor = 0,
                   Unit unit = Unit::Seconds, double bytes = 0) {
    const Target& t = TargetOf(key);
    std::printf("  %-46s", what);
    PrintValue(f.median, unit);
    if (f.min != f.max) {
        std::printf(" (");
        PrintValue(f.min, unit);
        std::printf(" -");
        PrintValue(f.max, unit);
        std::printf(")");
    }
    if (floor > 0) {
        std::printf(" | floor");
        PrintValue(floor, unit);
        std::printf(" | %5.2fx", f.median / floor);
    }
    if (bytes > 0 && f.median > 0) std::printf(" | %6.0f MB/s", bytes / f.median / 1e6);
    std::printf(" | target");
    bool any = false;
    auto unitText = [&] {
        return unit == Unit::Seconds ? " ms" : unit == Unit::Megabytes ? " MB" : "";
    };
    const double scale = unit == Unit::Seconds ? 1e3 : 1;
    if (t.maxRatio > 0 && t.maxValue > 0)
        std::printf(" <= %.2fx or <= %g%s", t.maxRatio, t.maxValue * scale, unitText()), any = true;
    else if (t.maxRatio > 0)
        std::printf(" <= %.2fx", t.maxRatio), any = true;
    else if (t.maxValue > 0)
        std::printf(" <= %g%s", t.maxValue * scale, unitText()), any = true;
    if (t.minMBps > 0) std::printf("%s >= %g MB/s", any ? "," : "", t.minMBps), any = true;
    if (!any) std::printf(" none");
    std::printf("\n");
}

inline void Report(std::string_view key, const char* what, double value, double floor = 0,
                   Unit unit = Unit::Seconds) {
    Report(key, what, Figures{value, value, value}, floor, unit);
}

}  // namespace sonvista::bench

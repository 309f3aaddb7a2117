// The Windows benchmark: the real main window driven through its messages, beside floors
// measured in the same process. Run by bench/run under Wine, which makes the files the
// playlists name.
//   bench_load [--runs N] [entries ...]   the figures on C:, for each size (10k 100k 1M)
//   bench_load --slow D: MS               the slow drive D: (tests/slowdrive) at MS a call
//   bench_load --wake D: MS               the same drive waking up: a call takes MS
//   bench_load --only AREA [--runs N]      one area on C: alone: formats, listings (100k), save
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "areas.h"
#include "window.h"

int main(int argc, char** argv) {
    using namespace sonvista::bench;
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // figures as they come, through Wine's pipe
    std::vector<std::size_t> sizes;
    int runs = 0;  // 0: each area's own number
    std::string mode, drive, only;
    double ms = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if ((arg == "--slow" || arg == "--wake") && i + 2 < argc)
            mode = arg, drive = argv[++i], ms = std::atof(argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) sizes = {10'000, 100'000, 1'000'000};

    Window::Create();
    if (mode == "--slow") {
        SlowFigures(drive, ms);
    } else if (mode == "--wake") {
        WakeFigures(drive, ms);
    } else if (only == "formats") {
        FormatFigures(100'000, runs);
    } else if (only == "listings") {
        ListingFigures(runs);
    } else if (only == "look") {
        LookFigures(runs);
    } else if (only == "save") {
        SaveFigures(runs);
    } else {
        const std::wstring largest = OpenFigures(sizes, runs);
        const auto rows = static_cast<std::size_t>(Window::Count());
        SelectionFigures();
        AfterLargestFigures(largest, rows, runs);
        for (const std::size_t n : sizes)
            if (n == 100'000) {
                FormatFigures(n, runs);
                ListingFigures(runs);
            }
        std::printf("\n");
        ClosingFigure(largest, rows);
    }
    // No teardown: the floors' normal lists would empty themselves the slow way.
    ExitProcess(0);
}

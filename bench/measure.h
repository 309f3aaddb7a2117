// Timing for the benchmarks: a clock, runs summed up by their median, and runs of several
// cases taken in turn.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

namespace sonvista::bench {

// Seconds since some fixed time.
inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Figures {
    double median = 0, min = 0, max = 0;  // seconds
};

// The median, the fastest and the slowest of times taken one by one.
inline Figures Summary(std::vector<double> t) {
    if (t.empty()) return {};
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front(), t.back()};
}

// Runs `fn` `runs` times and sums up the times.
template <class Fn>
Figures Time(int runs, Fn&& fn) {
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        const double start = Now();
        fn();
        t.push_back(Now() - start);
    }
    return Summary(std::move(t));
}

// `runs` rounds of several cases, one run of each per round: `run(k)` runs case k once and
// returns its time in seconds. The figures of each case.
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

}  // namespace sonvista::bench

// Opening playlists through the main window, every file on C:: a drop of the playlist, until
// every row is checked and has its image, beside two floors measured in the same run: the
// check floor (bare checks of every file one by one on as many threads as the program uses on
// a local disk, then a bare owner-data list given the rows) and the list-view floor (a normal
// list filled with redraw stopped, one check per entry, as a list holding its own rows does).
#include <windows.h>

#include <psapi.h>

#include <cstdio>

#include "areas.h"
#include "core/playlist.h"
#include "floors.h"
#include "measure.h"
#include "support/generators.h"
#include "targets.h"
#include "window.h"

namespace sonvista::bench {

namespace {

double WorkingSetMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<double>(pmc.WorkingSetSize) / 1e6;
}

double PeakMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<double>(pmc.PeakPagefileUsage) / 1e6;
}

std::wstring WritePlaylist(const std::string& name, const std::vector<support::Entry>& entries) {
    return WriteText("C:\\bench\\" + name + ".m3u", support::M3uText(entries));
}

std::wstring SmallPlaylist() {
    return WritePlaylist("list-small",
                         support::MakeEntries(support::Layout::Files, "C:\\bench", 10));
}

}  // namespace

unsigned LocalThreads() {
    return ThreadedCheckRunner::DefaultWorkers();
}

std::wstring OpenFigures(const std::vector<std::size_t>& sizes, int runsWanted) {
    const unsigned threads = LocalThreads();
    std::printf(
        "Opening playlists through the window (a drop), every file on C:, 5 types\n"
        "  check floor: bare checks on %u threads + a bare owner-data list; list-view floor: a\n"
        "  normal list filled with one check per entry\n",
        threads);
    const std::wstring empty = WriteText("C:\\bench\\empty.m3u", "#EXTM3U\r\n");
    double time100k = 0, time1m = 0, floor100k = 0, floor1m = 0;
    std::wstring largest;
    for (const std::size_t n : sizes) {
        const auto entries = support::MakeEntries(support::Layout::Files, "C:\\bench", n);
        const std::wstring path = WritePlaylist("list-" + std::to_string(n), entries);
        const auto locations = LocationsOf(entries);
        // A normal list empties itself under Wine in time that grows with the square of its
        // rows (minutes at 1M): the 1M floor gets one run and the normal list is left as it is
        // until the process ends.
        const int runs = runsWanted > 0 ? runsWanted : n >= 1'000'000 ? 1 : 5;
        auto* normal = new BareList(false);
        BareList owner(true);
        // Untimed first: the system's caches then hold the files for every run after.
        BareChecks(locations, threads, 32);
        std::vector<double> open, checkFloor, listFloor, emptying, growth;
        std::size_t listed = n, found = n;
        for (int r = 0; r < runs; ++r) {
            emptying.push_back(Drop(empty));
            Pump();
            checkFloor.push_back(Time(1, [&] {
                                     found = std::min(found, BareChecks(locations, threads, 32));
                                     owner.Show(entries);
                                 }).median);
            Pump();
            const double before = WorkingSetMB();
            open.push_back(Open(path));
            growth.push_back(WorkingSetMB() - before);
            listed = std::min(listed, static_cast<std::size_t>(Window::Count()));
            Pump();
            normal->Clear();
            Pump();
            listFloor.push_back(
                Time(1, [&] { found = std::min(found, normal->Load(entries)); }).median);
            Pump();
        }
        normal->Hide();
        owner.Hide();
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        const double fileMB = static_cast<double>(data.nFileSizeLow) / 1e6 +
                              static_cast<double>(data.nFileSizeHigh) * 4294.967296;
        std::printf("%zu entries (%d runs), playlist %.1f MB\n", n, runs, fileMB);
        if (listed != n || found != n)
            std::printf("  figure invalid: %zu rows listed, %zu files found by the floors\n",
                        listed, found);
        const Figures f = Summary(open), lf = Summary(listFloor);
        Report("open", "open, beside the check floor", f, Summary(checkFloor).median);
        Report("open/list-view", "open, beside the list-view floor", f, lf.median);
        Report("open/emptying", "emptying (an empty playlist dropped)", Summary(emptying));
        Report("open/working-set", "working set grown, beside the playlist", Summary(growth),
               fileMB, Unit::Megabytes);
        Report("open/peak-memory", "peak private memory so far", PeakMB(), 0, Unit::Megabytes);
        if (n == 100'000) {
            time100k = f.median;
            floor100k = lf.median;
            CopyAllFigures("Copying all rows of the 100k list");
        }
        if (n == 1'000'000) {
            time1m = f.median;
            floor1m = lf.median;
        }
        largest = path;
    }
    if (time100k > 0 && time1m > 0)
        Report("open/1m-per-100k", "1M open time over 100k's", time1m / time100k,
               floor1m / floor100k, Unit::Times);
    return largest;
}

void AfterLargestFigures(const std::wstring& largest, std::size_t rows, int runsWanted) {
    const std::wstring small = SmallPlaylist();
    std::printf("\nAfter the largest list (%zu rows)\n", rows);
    Report("open/after-largest", "opening 10 entries after it", Open(small));

    // 10k entries in a folder that does not exist, under a parent of 1,000 folders: Wine
    // looks through the parent at every failed lookup.
    const auto missing = support::MakeEntries(support::Layout::Missing, "C:\\bench", 10'000);
    const std::wstring nope = WritePlaylist("list-missing-folder", missing);
    const auto locations = LocationsOf(missing);
    const int runs = runsWanted > 0 ? runsWanted : 5;
    std::vector<double> open, floor;
    for (int r = 0; r < runs; ++r) {
        open.push_back(Open(nope));
        floor.push_back(Time(1, [&] { BareChecks(locations, 1); }).median);
    }
    Report("open/missing", "10k entries under a missing folder", Summary(open),
           Summary(floor).median);

    // Another playlist, or Escape, while the checks of the largest go on: they stop first.
    if (rows < 100'000) return;
    std::vector<double> drop, escape;
    bool stillChecking = true;
    for (int r = 0; r < 3; ++r) {
        Drop(largest);
        stillChecking = stillChecking && Window::Checking();
        drop.push_back(Open(small));
        Drop(largest);
        stillChecking = stillChecking && Window::Checking();
        escape.push_back(Key(VK_ESCAPE));
        Window::FinishChecking();
    }
    std::printf("During the checks of %zu entries, just after the file is read (3 runs)\n", rows);
    if (!stillChecking) std::printf("  figure invalid: the checks were over at once\n");
    Report("cancel/drop", "opening 10 entries (a drop)", Summary(drop));
    Report("cancel/escape", "Escape in the list", Summary(escape));
}

void ClosingFigure(const std::wstring& largest, std::size_t rows) {
    Open(largest);
    char what[64];
    std::snprintf(what, sizeof what, "closing with %zu rows (WM_CLOSE)", rows);
    Report("open/closing", what, Close());
    Report("open/peak-memory", "peak private memory of the run", PeakMB(), 0, Unit::Megabytes);
}

}  // namespace sonvista::bench

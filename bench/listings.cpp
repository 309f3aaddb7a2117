// Checks of 100k entries on C: whose folders the program may list in one go, opened through
// the window (a drop) beside the check floor (bare checks of every file one by one, then a bare
// owner-data list given the rows): 1,000 folders of 100 (C:\bench\albums\aNNNN\NN.mp3) and a
// folder each (C:\bench\singles\sNNNNNN\1.mp3); and 10 entries of a folder of 200k files
// (C:\bench\huge\NNNNNN.mp3) beside 10 of a folder of 100, which no listing of the huge folder
// may make slower. bench/run makes the files.
#include <cstdio>

#include "areas.h"
#include "floors.h"
#include "measure.h"
#include "support/generators.h"
#include "targets.h"
#include "window.h"

namespace sonvista::bench {

void ListingFigures(int runsWanted) {
    const int runs = runsWanted > 0 ? runsWanted : 5;
    const unsigned threads = LocalThreads();
    std::printf(
        "\nListings: 100k entries on C: (%d runs; check floor: bare checks on %u threads "
        "+ a bare owner-data list)\n",
        runs, threads);
    BareList owner(true);
    const struct {
        const char* key;
        const char* what;
        support::Layout layout;
    } layouts[] = {
        {"listing/albums", "100k entries in 1,000 folders", support::Layout::Albums},
        {"listing/singles", "100k entries in a folder each", support::Layout::Singles},
    };
    for (const auto& layout : layouts) {
        const auto entries = support::MakeEntries(layout.layout, "C:\\bench", 100'000);
        const std::wstring path = WriteText(std::string("C:\\bench\\") + (layout.key + 8) + ".m3u",
                                            support::M3uText(entries));
        const auto locations = LocationsOf(entries);
        BareChecks(locations, threads, 32);  // the system's caches warm for all
        std::vector<double> open, floor;
        std::size_t found = entries.size();
        for (int r = 0; r < runs; ++r) {
            open.push_back(Open(path));
            found = std::min(found, Window::Found());
            floor.push_back(Time(1, [&] {
                                BareChecks(locations, threads, 32);
                                owner.Show(entries);
                            }).median);
            Pump();
        }
        if (found != entries.size())
            std::printf("  figure invalid: %zu of %zu files found\n", found, entries.size());
        Report(layout.key, layout.what, Summary(open), Summary(floor).median);
    }
    owner.Hide();

    // 10 entries of the huge folder, beside the first 10 of the albums.
    std::vector<support::Entry> huge(10);
    char buf[64];
    for (std::size_t i = 0; i < huge.size(); ++i) {
        std::snprintf(buf, sizeof buf, "C:\\bench\\huge\\%06zu.mp3", i * 19'997);
        huge[i] = {support::EntryName(i), buf};
    }
    auto few = support::MakeEntries(support::Layout::Albums, "C:\\bench", 100'000);
    few.resize(10);
    const std::wstring hugePath = WriteText("C:\\bench\\listing-huge.m3u", support::M3uText(huge));
    const std::wstring fewPath = WriteText("C:\\bench\\listing-few.m3u", support::M3uText(few));
    Open(hugePath);
    const std::vector<Figures> f = InTurn(runs, 2, [&](std::size_t k) {
        const double t = Open(k == 0 ? fewPath : hugePath);
        if (Window::Found() != 10)
            std::printf("  figure invalid: %zu of 10 files found\n", Window::Found());
        return t;
    });
    Report("listing/huge", "10 entries of a 200k-file folder", f[1], f[0].median);
}

}  // namespace sonvista::bench

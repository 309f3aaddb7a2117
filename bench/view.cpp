// The list's order, filter and counts natively, over a store filled as a load fills it: the
// sort on the name beside a bare std::stable_sort of the names' bytes in plain byte order; a
// filter keystroke beside a bare loop that lowercases each row's name and location and looks
// for the words with memmem; the status counts; and the heap the sorted view takes beside the
// playlist's bytes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/row_counts.h"
#include "core/row_filter.h"
#include "core/row_view.h"
#include "core/selection.h"
#include "core/store.h"
#include "measure.h"
#include "support/generators.h"
#include "targets.h"

namespace sonvista::bench {
namespace {

// The store of `entries` made-up entries, filled row by row; the bytes of the same as M3U.
std::size_t Fill(PlaylistStore& store, std::size_t entries) {
    store.Begin(u"C:\\list.m3u");
    store.SetEncoding(TextEncoding::Ansi);
    std::size_t bytes = 9;  // #EXTM3U
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string name = support::EntryName(i);
        const std::string location =
            support::LocationOf(support::Layout::Files, "C:\\Music", i, entries);
        store.Append(name, location);
        bytes +=
            8 + std::to_string(180 + i % 240).size() + 1 + name.size() + 2 + location.size() + 2;
    }
    return bytes;
}

// The store of EncodedPlaylists' `entries` entries in UTF-8: names and locations beyond ASCII.
void FillUtf8(PlaylistStore& store, std::size_t entries) {
    std::string utf8, ansi;
    support::EncodedPlaylists(entries, "C:\\Caf\xC3\xA9", utf8, ansi);
    store.Begin(u"C:\\list.m3u8");
    store.SetEncoding(TextEncoding::Utf8);
    const std::string_view text = utf8;
    // After #EXTM3U, "#EXTINF:length,name" and the location, line by line.
    for (std::size_t at = text.find('\n') + 1; at < text.size();) {
        const std::size_t info = text.find("\r\n", at);
        const std::size_t location = info + 2;
        const std::size_t end = text.find("\r\n", location);
        const std::size_t comma = text.find(',', at) + 1;
        store.Append(text.substr(comma, info - comma), text.substr(location, end - location));
        at = end + 2;
    }
}

void SortFigures(const PlaylistStore& store, int runs) {
    const std::size_t n = store.Count();
    std::vector<std::string_view> names(n), sorted;
    for (std::size_t row = 0; row < n; ++row)
        names[row] = store.Name(row);
    RowView view;
    view.Reset(n);
    std::size_t first = 0;
    const std::vector<Figures> figures = InTurn(runs, 2, [&](std::size_t k) {
        if (k == 0) {
            sorted = names;
            const double start = Now();
            std::stable_sort(sorted.begin(), sorted.end());
            return Now() - start;
        }
        view.Reset(n);
        const double start = Now();
        view.Sort(store, SortText::Name, SortDirection::Ascending);
        const double t = Now() - start;
        first = view.RowAt(0);
        return t;
    });
    std::printf(
        "sort by name, %zu rows (%d runs in turn; floor: std::stable_sort of the names' "
        "bytes)\n",
        n, runs);
    if (first != 0) std::printf("  figure invalid: row %zu first\n", first);
    Report("view/sort", "sort ascending by name", figures[1], figures[0].median);
}

// The floor's own filter: each row's name and location lowercased as ASCII, each word looked
// for in either with memmem.
std::size_t BareFilter(const PlaylistStore& store, const std::vector<std::string>& words) {
    std::string name, location;
    std::size_t found = 0;
    auto lower = [](std::string_view from, std::string& to) {
        to.resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i)
            to[i] = from[i] >= 'A' && from[i] <= 'Z' ? static_cast<char>(from[i] + 32) : from[i];
    };
    auto in = [](const std::string& text, const std::string& word) {
        return memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
    };
    for (std::size_t row = 0; row < store.Count(); ++row) {
        lower(store.Name(row), name);
        lower(store.Location(row), location);
        bool all = true;
        for (const std::string& w : words)
            all = all && (in(name, w) || in(location, w));
        found += all;
    }
    return found;
}

void FilterFigures(const PlaylistStore& ascii, const PlaylistStore& utf8, int runs) {
    const std::size_t n = ascii.Count();
    RowFilter filter;
    RowView view;
    view.Reset(n);
    struct Keystroke {
        const char* what;
        const char16_t* before;  // the text the keystroke follows
        const char16_t* text;
        std::vector<std::string> words;  // for the floor
        const PlaylistStore& store;
    };
    const Keystroke keystrokes[] = {
        {"one word, every row looked at", u"", u"00123", {"00123"}, ascii},
        {"two words, every row looked at", u"", u"Title 00123", {"title", "00123"}, ascii},
        {"narrowing: the rows shown looked at", u"0012", u"00123", {"00123"}, ascii},
        // The floor lowercases ASCII only: it looks for the name as it is written.
        {"two words, names and locations in UTF-8",
         u"",
         u"\u00c9l\u00e9onore 00123",
         {"\xC3\x89l\xC3\xA9onore", "00123"},
         utf8},
    };
    std::printf(
        "a filter keystroke, %zu rows (%d runs in turn; floor: each row lowercased, "
        "memmem for the words)\n",
        n, runs);
    for (const Keystroke& k : keystrokes) {
        const PlaylistStore& store = k.store;
        std::size_t shown = 0, bare = 0;
        const std::vector<Figures> figures = InTurn(runs, 2, [&](std::size_t c) {
            if (c == 0) {
                const double start = Now();
                bare = BareFilter(store, k.words);
                return Now() - start;
            }
            filter.Reset();
            filter.Start(k.before, n);
            while (!filter.Step(store, n)) {
            }
            view.Show(filter);
            const double start = Now();
            filter.Start(k.text, n);
            while (!filter.Step(store, n)) {
            }
            view.Show(filter);
            const double t = Now() - start;
            shown = view.Count();
            return t;
        });
        if (shown != bare) std::printf("  figure invalid: %zu rows shown, %zu bare\n", shown, bare);
        Report("view/filter", k.what, figures[1], figures[0].median);
    }
}

void CountFigure(PlaylistStore& store, int runs) {
    const std::size_t n = store.Count();
    for (std::size_t row = 0; row < n; ++row)
        store.SetChecked(row, row % 10 == 0 ? PlaylistStore::kMissing : PlaylistStore::kExists);
    RowView view;
    view.Reset(n);
    SelectedRows selected;
    selected.SetAll(static_cast<int>(n), true);
    RowCounts counts;
    const Figures f = Time(runs, [&] { counts = CountRows(store, view, selected); });
    std::printf("the status counts, %zu rows (%d runs)\n", n, runs);
    if (counts.missing != (n + 9) / 10)
        std::printf("  figure invalid: %zu missing\n", counts.missing);
    Report("view/count", "entries, missing, streams, selected, shown", f);
}

#if defined(__GLIBC__)
double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}
#endif

// The heap the store and its sorted view take, at the sort's peak and after it, beside the
// playlist's bytes; a thread watches the heap while the sort runs.
void MemoryFigures(std::size_t entries) {
#if defined(__GLIBC__)
    const double before = HeapInUse();
    PlaylistStore store;
    const auto file = static_cast<double>(Fill(store, entries));
    const double filled = HeapInUse();
    RowView view;
    view.Reset(entries);
    std::atomic<bool> sorting{true};
    double peak = filled;
    std::thread watch([&] {
        while (sorting.load()) {
            peak = std::max(peak, HeapInUse());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    view.Sort(store, SortText::Name, SortDirection::Ascending);
    sorting = false;
    watch.join();
    const double rest = HeapInUse();
    std::printf(
        "heap of the store and its view sorted by name, %zu rows, beside the playlist's "
        "%.1f MB\n",
        entries, file / 1e6);
    Report("view/memory", "filled, in the file's order", (filled - before) / 1e6, file / 1e6,
           Unit::Megabytes);
    Report("view/memory", "sorted, at the sort's peak", (peak - before) / 1e6, file / 1e6,
           Unit::Megabytes);
    Report("view/memory", "sorted, at rest", (rest - before) / 1e6, file / 1e6, Unit::Megabytes);
#else
    (void)entries;
#endif
}

}  // namespace

void ViewFigures(int runs) {
    MemoryFigures(1'000'000);
    for (const std::size_t entries : {100'000u, 1'000'000u}) {
        PlaylistStore store;
        Fill(store, entries);
        SortFigures(store, runs);
        if (entries == 1'000'000u) {
            PlaylistStore utf8;
            FillUtf8(utf8, entries);
            FilterFigures(store, utf8, runs);
            CountFigure(store, runs);
        }
    }
}

}  // namespace sonvista::bench

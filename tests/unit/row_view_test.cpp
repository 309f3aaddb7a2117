// The list's order, filter and counts: names ordered case-blind with their numbers read as
// numbers, a filter of words over the shown texts run in slices, the view mapped both ways to
// the store's rows, and the status bar's counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "core/name_order.h"
#include "core/row_counts.h"
#include "core/row_filter.h"
#include "core/row_view.h"
#include "core/selection.h"
#include "core/store.h"
#include "support/generators.h"

namespace sonvista {
namespace {

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    DecodeUtf8(utf8, out);
    return out;
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(NameOrder, FoldsCaseAndReadsNumbers) {
    struct Case {
        const char* a;  // UTF-8
        const char* b;
        int order;  // a before b: -1; the same: 0
    };
    const std::string longRun(300, '9');  // past any integer's room
    const Case cases[] = {
        {"Track 2", "Track 10", -1},
        {"track 2", "TRACK 2", 0},
        {"Track 007", "track 7", 0},
        {"a", "B", -1},
        {"file9.mp3", "file10.mp3", -1},
        {"x1y2", "x1y10", -1},
        {"0", "000", 0},
        {"99999999999999999999", "100000000000000000000", -1},
        {"000000000000000000000000000001x", "1x", 0},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        // Spaces, punctuation and symbols first, then numbers, then letters.
        {"a b", "a1", -1},
        {"a1", "ab", -1},
        {"a", "a1", -1},
        {"_intro", "1 intro", -1},
        {"[Bonus] 2", "10 x", -1},
        {"~x", "0", -1},
        {"9", "A", -1},
        {"a-b", "a_b", -1},  // among themselves in the order of their codes
        {"Artist 00012 - Title of TRACK 0000100", "artist 12 - title of track 99", 1},
        {"[THE] QUICK_BROWN {FOX} ~JUMPS @ 1:LAZY DOG",
         "[the] quick_brown {fox} ~jumps @ 01:lazy dog", 0},
        // Beyond ASCII: case folded; a letter with marks ordered as its base letter first.
        {"é", "É", 0},
        {"ÄRGER ÖL", "ärger öl", 0},
        {"Łódź", "ŁÓDŹ", 0},
        {"e", "é", -1},
        {"é", "f", -1},
        {"Ärger", "Zebra", -1},
        {"élan", "ezra", -1},
        {"résumé 2", "resume 10", -1},  // the numbers first, then the marks
        {"Øre", "ore", 1},
        {"Øre", "orf", -1},
        {"Straße", "STRASSE", 0},
        {"Ǖ", "ǘ", 1},  // u with two marks each
        {"Chanson numéro 12 - Éléonore", "chanson numero 12 - eleonore", 1},
        {"ΑΛΦΑ ΟΔΟΣ", "αλφα οδος", 0},
        {"Άλφα", "άλφα", 0},
        {"ПРИВЕТ ЁЖ", "привет ёж", 0},
        {"Ÿ", "ÿ", 0},
        {"ẞ", "ß", 0},
        {"Ｗｉｄｅ", "ｗｉｄｅ", 0},
        {"ı", "I", 1},                             // the dotless i is its own letter
        {"\xEF\xBF\xBF", "\xF0\x9F\x8E\xB5", -1},  // a pair after every single unit
    };
    for (const Case& c : cases) {
        const std::u16string a = Utf16(c.a), b = Utf16(c.b);
        EXPECT_EQ(Sign(CompareNames(a, b)), c.order) << c.a << " | " << c.b;
        EXPECT_EQ(Sign(CompareNames(b, a)), -c.order) << c.a << " | " << c.b;
        // ASCII bytes make the key their UTF-16 makes; other bytes make none.
        for (const char* text : {c.a, c.b}) {
            std::string fromBytes, fromUnits;
            AppendOrderKey(std::string_view(text), fromBytes);
            if (IsAscii(text)) AppendOrderKey(Utf16(text), fromUnits);
            EXPECT_EQ(fromBytes, fromUnits) << text;
        }
    }
    EXPECT_LT(CompareNames(Utf16("n" + longRun), Utf16("n1" + longRun)), 0);
    std::string fromBytes, fromUnits;
    AppendOrderKey("Take " + longRun + " of 3", fromBytes);
    AppendOrderKey(Utf16("Take " + longRun + " of 3"), fromUnits);
    EXPECT_EQ(fromBytes, fromUnits);
    EXPECT_EQ(CompareNames(Utf16("n00" + longRun), Utf16("n" + longRun)), 0);
    // 253 digits beside 254, where the count of digits takes more room.
    EXPECT_LT(CompareNames(Utf16(std::string(253, '9')), Utf16("1" + std::string(253, '0'))), 0);
}

// A store of UTF-8 rows, the playlist on C:.
void Fill(PlaylistStore& store, const std::vector<support::Entry>& rows) {
    store.Begin(u"C:\\lists\\a.m3u8");
    store.SetEncoding(TextEncoding::Utf8);
    for (const support::Entry& e : rows)
        ASSERT_TRUE(store.Append(e.name, e.location));
}

std::vector<std::size_t> Rows(const RowView& view) {
    std::vector<std::size_t> rows;
    for (std::size_t p = 0; p < view.Count(); ++p)
        rows.push_back(view.RowAt(p));
    return rows;
}

TEST(RowView, SortsBothWaysKeepingTiesInFileOrder) {
    PlaylistStore store;
    Fill(store, {{"Track 10", "D:\\b\\10.mp3"},
                 {"track 2", "file:///D:/a/2.mp3"},
                 {"Track 1", "z\\1.mp3"},
                 {"TRACK 02", "D:\\a\\02.mp3"},
                 {"Éa", "D:\\c.mp3"},
                 {"éa", "D:\\c.mp3"}});
    RowView view;
    view.Reset(store.Count());
    using Order = std::vector<std::size_t>;
    struct Case {
        SortText text;
        SortDirection direction;
        Order rows;
    };
    const Case cases[] = {
        {SortText::Name, SortDirection::Ascending, {4, 5, 2, 1, 3, 0}},
        {SortText::Name, SortDirection::Descending, {0, 1, 3, 2, 4, 5}},
        {SortText::Name, SortDirection::None, {0, 1, 2, 3, 4, 5}},
        // Shown locations: the URI as its path, the driveless one after the prefix (C:z\1).
        {SortText::Location, SortDirection::Ascending, {2, 1, 3, 0, 4, 5}},
        {SortText::Location, SortDirection::Descending, {4, 5, 0, 1, 3, 2}},
    };
    EXPECT_EQ(view.AfterClickOn(SortText::Name), SortDirection::Ascending);
    for (const Case& c : cases) {
        ASSERT_TRUE(view.Sort(store, c.text, c.direction));
        EXPECT_EQ(Rows(view), c.rows) << static_cast<int>(c.text) << static_cast<int>(c.direction);
        for (std::size_t p = 0; p < c.rows.size(); ++p)
            EXPECT_EQ(view.PositionOf(c.rows[p]), p);
    }
    // Clicks on a header: ascending, descending, the file's order; another column ascending.
    struct Click {
        SortText text;
        SortDirection then;
    };
    const Click clicks[] = {{SortText::Name, SortDirection::Ascending},
                            {SortText::Name, SortDirection::Descending},
                            {SortText::Location, SortDirection::Ascending},
                            {SortText::Location, SortDirection::Descending},
                            {SortText::Location, SortDirection::None},
                            {SortText::Location, SortDirection::Ascending}};
    for (const Click& c : clicks) {
        EXPECT_EQ(view.AfterClickOn(c.text), c.then);
        ASSERT_TRUE(view.Sort(store, c.text, c.then));
    }
}

// Runs a filter to its end in slices of `budget` rows and shows its rows.
void RunFilter(const PlaylistStore& store, RowFilter& filter, RowView& view, const char* text,
               std::size_t budget = 2) {
    ASSERT_TRUE(filter.Start(Utf16(text), store.Count()));
    while (!filter.Step(store, budget)) {
    }
    ASSERT_TRUE(view.Show(filter));
}

TEST(RowFilter, ShowsRowsHoldingEveryWordInTheirShownTexts) {
    PlaylistStore store;
    Fill(store, {{"Yesterday", "Music\\Beatles\\yesterday.mp3"},
                 {"Éléonore", "D:\\Chansons\\éléonore.mp3"},
                 {"Привет мир", "D:\\Русское\\1.mp3"},
                 {"Radio", "http://radio.example/stream"},
                 {"Track 7", "file:///E:/Some%20Album/07.mp3"},
                 {"ΟΔΟΣ", "D:\\x.mp3"}});
    using Shown = std::vector<std::size_t>;
    struct Case {
        const char* text;
        Shown rows;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4, 5}},
        {"   ", {0, 1, 2, 3, 4, 5}},
        {"YESTER", {0}},
        {"beatles  yesterday", {0}},  // one word in the location, one in both
        {"yesterday radio", {}},      // every word, in the same row
        {"ÉLÉO", {1}},
        {"прИВЕТ русское", {2}},
        {"οδος", {5}},  // the final sigma folded
        {"some album", {4}},
        {"%20", {}},  // a URI shows its path
        {"file:", {}},
        {"c:music", {0}},  // across the prefix and the location
        {"radio.example", {3}},
        {"mp3 d:\\", {1, 2, 5}},
        {"1.MP3 привет", {2}},  // an ASCII word in UTF-8 bytes beyond ASCII
        {"e", {0, 1, 3, 4}},
        {"é", {1}},  // accents kept
    };
    RowFilter filter;
    RowView view;
    view.Reset(store.Count());
    for (const Case& c : cases) {
        RunFilter(store, filter, view, c.text);
        EXPECT_EQ(Rows(view), c.rows) << c.text;
    }
}

TEST(RowFilter, NarrowsOnTheRowsShownWidensOnAllAndStartsOverMidway) {
    PlaylistStore store;
    Fill(store, support::MakeEntries(support::Layout::Files, "C:\\Music", 1000));
    RowFilter filter;
    RowView view;
    view.Reset(store.Count());
    // Words are looked for each on its own: 00001 is in tracks 1, 10-19 and 100-199.
    RunFilter(store, filter, view, "track 00001", 50);
    EXPECT_EQ(view.Count(), 111u);
    // A narrowing keystroke looks at those 111 rows only: one slice of 111.
    ASSERT_TRUE(filter.Start(Utf16("track 000012"), store.Count()));
    EXPECT_TRUE(filter.Step(store, 111));
    ASSERT_TRUE(view.Show(filter));
    EXPECT_EQ(view.Count(), 11u);  // 12, 120-129
    // Widening looks at every row again.
    RunFilter(store, filter, view, "track 0000", 50);
    EXPECT_EQ(view.Count(), 1000u);
    // A new keystroke midway drops the text under way; the view keeps the last one finished.
    RunFilter(store, filter, view, "Artist 00099 -", 50);
    const std::vector<std::size_t> artist99 = {99,  990, 991, 992, 993, 994,
                                               995, 996, 997, 998, 999};
    EXPECT_EQ(Rows(view), artist99);
    ASSERT_TRUE(filter.Start(Utf16("artist 00098"), store.Count()));
    EXPECT_FALSE(filter.Step(store, 10));
    ASSERT_TRUE(filter.Start(Utf16("ARTIST 00097 title"), store.Count()));
    EXPECT_EQ(Rows(view), artist99);
    while (!filter.Step(store, 7)) {
    }
    ASSERT_TRUE(view.Show(filter));
    EXPECT_EQ(Rows(view),
              (std::vector<std::size_t>{97, 970, 971, 972, 973, 974, 975, 976, 977, 978, 979}));
}

// The filter beside the plain way (each word looked for in the shown texts decoded and
// folded whole), over rows of every form whose texts share many pieces.
TEST(RowFilter, AgreesWithThePlainWayOverEveryForm) {
    const char* pieces[] = {"Ab", "é", "Ü", "ss", "1", "0", " ", "%20", "x"};
    const char* forms[] = {"D:\\", "rel\\", "file:///D:/", "http://h/", "\\\\s\\"};
    std::vector<support::Entry> entries;
    std::uint32_t seed = 7;
    auto next = [&](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (std::size_t i = 0; i < 600; ++i) {
        support::Entry e{"", forms[next(std::size(forms))]};
        for (std::size_t k = next(5) + 1; k != 0; --k)
            e.name += pieces[next(std::size(pieces))];
        for (std::size_t k = next(5) + 1; k != 0; --k)
            e.location += pieces[next(std::size(pieces))];
        entries.push_back(e);
    }
    PlaylistStore store;
    Fill(store, entries);
    RowFilter filter;
    RowView view;
    view.Reset(store.Count());
    for (const char* text : {"ab", "AB 1", "é", "ÉSS", "ü0", "d:\\ab", "c:rel", "10", "s%", "x ab",
                             "%20", "b é", "ss1 0", ":/", "h/ab"}) {
        RunFilter(store, filter, view, text, 50);
        std::vector<std::u16string> words;
        const std::u16string folded = [&] {
            std::u16string t = Utf16(text);
            FoldCase(t.data(), t.size());
            return t;
        }();
        for (std::size_t at = 0; at < folded.size();) {
            const std::size_t end = std::min(folded.find(u' ', at), folded.size());
            if (end != at) words.push_back(folded.substr(at, end - at));
            at = end + 1;
        }
        std::vector<std::size_t> expected;
        std::u16string name, location;
        for (std::size_t row = 0; row < store.Count(); ++row) {
            store.ShownName(row, name);
            store.ShownLocation(row, location);
            FoldCase(name.data(), name.size());
            FoldCase(location.data(), location.size());
            if (std::all_of(words.begin(), words.end(), [&](const std::u16string& w) {
                    return name.find(w) != std::u16string::npos ||
                           location.find(w) != std::u16string::npos;
                }))
                expected.push_back(row);
        }
        EXPECT_EQ(Rows(view), expected) << text;
    }
}

// The view sorted and filtered, beside the same made the plain way: every position and row
// mapped both ways, over more rows than one block of counts holds.
TEST(RowView, MapsPositionsAndRowsBothWaysSortedAndFiltered) {
    PlaylistStore store;
    std::vector<support::Entry> entries;
    for (std::size_t i = 0; i < 2000; ++i)
        entries.push_back({"Song " + std::to_string(i * 7919 % 1500) + (i % 3 ? " live" : ""),
                           "D:\\x\\" + std::to_string(i) + ".mp3"});
    Fill(store, entries);
    RowFilter filter;
    RowView view;
    view.Reset(store.Count());
    RunFilter(store, filter, view, "LIVE", 300);
    for (const SortDirection direction :
         {SortDirection::Descending, SortDirection::Ascending, SortDirection::None}) {
        ASSERT_TRUE(view.Sort(store, SortText::Name, direction));
        std::vector<std::size_t> expected;
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (row % 3 != 0) expected.push_back(row);
        std::u16string a, b;
        auto before = [&](std::size_t x, std::size_t y) {
            store.ShownName(x, a);
            store.ShownName(y, b);
            return direction == SortDirection::Descending ? CompareNames(b, a) < 0
                                                          : CompareNames(a, b) < 0;
        };
        if (direction != SortDirection::None)
            std::stable_sort(expected.begin(), expected.end(), before);
        ASSERT_EQ(Rows(view), expected);
        std::vector<std::size_t> walked;
        view.ForEachRow(0, view.Count() - 1, [&](std::size_t row) { walked.push_back(row); });
        EXPECT_EQ(walked, expected);
        walked.clear();
        view.ForEachRow(600, 602, [&](std::size_t row) { walked.push_back(row); });
        EXPECT_EQ(walked, std::vector<std::size_t>(expected.begin() + 600, expected.begin() + 603));
        for (std::size_t row = 0; row < entries.size(); ++row) {
            const std::size_t p = view.PositionOf(row);
            if (row % 3 == 0)
                EXPECT_EQ(p, RowView::kHidden) << row;
            else
                EXPECT_EQ(view.RowAt(p), row) << row;
        }
    }
    view.ShowAll();
    EXPECT_EQ(view.Count(), entries.size());
    EXPECT_EQ(view.PositionOf(1999), 1999u);
}

TEST(CountRows, CountsMissingStreamsShownAndSelected) {
    PlaylistStore store;
    Fill(store, {{"a", "D:\\a.mp3"},
                 {"b", "D:\\b.mp3"},
                 {"c", "D:\\c.mp3"},
                 {"d", "D:\\d.mp3"},
                 {"radio", "http://radio.example/stream"}});
    store.SetChecked(0, PlaylistStore::kExists);
    store.SetChecked(1, PlaylistStore::kMissing);
    store.SetChecked(2, PlaylistStore::kFoundDecoded);
    // Row 3 never checked (the checks were stopped): not counted missing.
    store.SetChecked(4, PlaylistStore::kNotAsked);
    RowFilter filter;
    RowView view;
    view.Reset(store.Count());
    RunFilter(store, filter, view, "D:");
    SelectedRows selected;
    selected.Set(0, 1, true);
    const RowCounts counts = CountRows(store, view, selected);
    EXPECT_EQ(counts.entries, 5u);
    EXPECT_EQ(counts.missing, 1u);
    EXPECT_EQ(counts.streams, 1u);
    EXPECT_EQ(counts.shown, 4u);
    EXPECT_EQ(counts.selected, 2u);
}

// What the filter and the order read from a row's own bytes is what the row shows.
TEST(ShownText, RowsBytesAreTheTextShown) {
    const std::string_view locations[] = {
        "D:\\a.mp3",        "a\\b.mp3",    "\\\\server\\share\\c.mp3",
        "file:///D:/a.mp3", "50%20.mp3",   "http://radio/x",
        {"a\0b", 3},        {"e:\\\0z", 5}};
    PlaylistStore store;
    store.Begin(u"C:\\lists\\a.m3u");
    for (const std::string_view location : locations)
        ASSERT_TRUE(store.Append({"x\0y", 3}, location));
    std::size_t bytes = 0;
    for (std::size_t row = 0; row < store.Count(); ++row) {
        std::u16string whole;
        store.ShownLocation(row, whole);
        char16_t cell[64];
        store.ShownLocation(row, cell, std::size(cell));
        EXPECT_EQ(std::u16string(cell), whole) << row;
        std::u16string_view head;
        std::string_view tail;
        if (store.ShownLocationBytes(row, head, tail)) {
            ++bytes;
            EXPECT_EQ(std::u16string(head) + std::u16string(tail.begin(), tail.end()), whole)
                << row;
        }
        const std::string_view name = store.ShownNameBytes(row);
        store.ShownName(row, whole);
        EXPECT_EQ(std::u16string(name.begin(), name.end()), whole) << row;
    }
    EXPECT_EQ(bytes, 5u);
}

}  // namespace
}  // namespace sonvista

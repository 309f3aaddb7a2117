// The selected rows kept from a list's reports: single rows, ranges and all rows, selected and
// unselected in any order, always as the fewest disjoint runs.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/selection.h"

namespace sonvista {
namespace {

using Runs = std::vector<std::pair<int, int>>;

struct Step {
    int from, to;  // from -1: all rows of a list of `to` rows
    bool selected;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    Runs runs;
};

TEST(SelectedRows, FollowsTheReportsInAnyOrder) {
    const Case cases[] = {
        {"one row", {{4, 4, true}}, {{4, 4}}},
        {"neighbours join", {{4, 4, true}, {6, 6, true}, {5, 5, true}}, {{4, 6}}},
        {"a range, then a row inside it off", {{1, 5, true}, {3, 3, false}}, {{1, 2}, {4, 5}}},
        {"and on again", {{1, 5, true}, {3, 3, false}, {3, 3, true}}, {{1, 5}}},
        {"a range over several runs",
         {{1, 2, true}, {5, 6, true}, {9, 9, true}, {2, 8, true}},
         {{1, 9}}},
        {"a range off over several runs",
         {{1, 2, true}, {5, 6, true}, {9, 9, true}, {2, 8, false}},
         {{1, 1}, {9, 9}}},
        {"all rows, then one off", {{-1, 10, true}, {0, 0, false}}, {{1, 9}}},
        {"all rows off", {{1, 2, true}, {7, 7, true}, {-1, 10, false}}, {}},
        {"all of an empty list", {{-1, 0, true}}, {}},
        {"off where nothing is", {{3, 3, false}}, {}},
        {"the same row twice", {{3, 3, true}, {3, 3, true}}, {{3, 3}}},
    };
    for (const Case& c : cases) {
        SelectedRows rows;
        for (const Step& s : c.steps) {
            if (s.from == -1)
                rows.SetAll(s.to, s.selected);
            else
                rows.Set(s.from, s.to, s.selected);
        }
        Runs runs;
        std::size_t count = 0;
        rows.ForEachRange([&](int from, int to) {
            runs.emplace_back(from, to);
            count += static_cast<std::size_t>(to - from + 1);
        });
        EXPECT_EQ(runs, c.runs) << c.name;
        EXPECT_EQ(rows.Count(), count) << c.name;
    }
}

}  // namespace
}  // namespace sonvista

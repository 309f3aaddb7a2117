// The rows a list has selected, as ranges: kept from what the list reports, row by row, for
// all rows at once and for ranges, so that the selected rows are known without asking the list
// for each of them.
#pragma once

#include <cstddef>
#include <map>

namespace sonvista {

class SelectedRows {
  public:
    // Rows from..to (inclusive) became selected or unselected.
    void Set(int from, int to, bool selected);
    // Every row of a list of `count` rows became selected or unselected.
    void SetAll(int count, bool selected);
    void Clear() noexcept { ranges_.clear(); }
    // How many rows are selected.
    std::size_t Count() const noexcept;
    // Calls fn(from, to) for each run of selected rows, top to bottom.
    template <class Fn>
    void ForEachRange(Fn&& fn) const {
        for (const auto& [from, to] : ranges_)
            fn(from, to);
    }

  private:
    std::map<int, int> ranges_;  // first row -> last row; disjoint, with a gap between any two
};

}  // namespace sonvista

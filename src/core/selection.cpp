#include "core/selection.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace sonvista {

void SelectedRows::Set(int from, int to, bool selected) {
    if (from > to) return;
    // Cut every range that touches from..to (or lies next to it, when selecting) to the parts
    // outside it; a new range then covers from..to and the neighbours it joins.
    const int low = selected && from > INT_MIN ? from - 1 : from;
    const int high = selected && to < INT_MAX ? to + 1 : to;
    auto it = ranges_.upper_bound(low);
    if (it != ranges_.begin() && std::prev(it)->second >= low) --it;
    int joinedFrom = from, joinedTo = to;
    while (it != ranges_.end() && it->first <= high) {
        const auto [first, last] = *it;
        it = ranges_.erase(it);
        if (selected) {
            joinedFrom = std::min(joinedFrom, first);
            joinedTo = std::max(joinedTo, last);
        } else {
            if (first < from) ranges_.emplace(first, from - 1);
            if (last > to) ranges_.emplace(to + 1, last);
        }
    }
    if (selected) ranges_.emplace(joinedFrom, joinedTo);
}

void SelectedRows::SetAll(int count, bool selected) {
    ranges_.clear();
    if (selected && count > 0) ranges_.emplace(0, count - 1);
}

std::size_t SelectedRows::Count() const noexcept {
    std::size_t n = 0;
    for (const auto& [from, to] : ranges_)
        n += static_cast<std::size_t>(to - from) + 1;
    return n;
}

}  // namespace sonvista

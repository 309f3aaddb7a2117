// The rows as the list shows them: in the file's order or sorted on a column's text, and all of
// them or those a filter lets through. The store keeps its rows in the file's order; a view
// position and a store row are mapped both ways here, so that what the window keeps per store
// row (the selection) lives through a sort or a filter.
//
// In the file's order and unfiltered the view holds nothing. Sorted, it holds the order
// (4 bytes per row) and each row's place in it (4 more); filtered, one bit per row and a count
// for every 512 rows, whatever the order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonvista {

class PlaylistStore;
class RowFilter;

// What a view is sorted on.
enum class SortText : std::uint8_t { Name, Location };
enum class SortDirection : std::uint8_t { None, Ascending, Descending };

class RowView {
  public:
    // A view position's answer for a row the filter hides.
    static constexpr std::size_t kHidden = static_cast<std::size_t>(-1);

    // Every one of `rows` store rows, in the file's order: after a load, or with rows
    // appended. Lets go of any order and filter.
    void Reset(std::size_t rows) noexcept;

    // The rows on show, and all of the store's that the view covers.
    std::size_t Count() const noexcept { return filtered_ ? shown_ : total_; }
    std::size_t Total() const noexcept { return total_; }
    bool Filtered() const noexcept { return filtered_; }
    SortText SortedOn() const noexcept { return sortedOn_; }
    SortDirection Direction() const noexcept { return direction_; }

    // Sorts the view on the shown name or location (see name_order.h), ascending or
    // descending; rows that compare the same stay in the file's order, in both directions.
    // SortDirection::None goes back to the file's order. The filter stays as it was. The old
    // order is let go before the new one is made: false when memory runs out, the view then
    // in the file's order (or as it was). The store must hold Total() rows.
    bool Sort(const PlaylistStore& store, SortText text, SortDirection direction);

    // The direction a click on the header of `text`'s column sorts the view in: ascending,
    // then descending, then back to the file's order; another column's starts ascending.
    SortDirection AfterClickOn(SortText text) const noexcept {
        if (direction_ == SortDirection::None || text != sortedOn_) return SortDirection::Ascending;
        return direction_ == SortDirection::Ascending ? SortDirection::Descending
                                                      : SortDirection::None;
    }

    // Shows the rows `filter` let through, once it is done (RowFilter::Step said so), in the
    // view's order; a filter with no words shows every row. False, and the view as it was,
    // when memory runs out.
    bool Show(const RowFilter& filter);
    // Every row again.
    void ShowAll() noexcept;

    // The store row at view position `position` (less than Count()).
    std::size_t RowAt(std::size_t position) const noexcept;
    // The view position of store row `row` (less than Total()), or kHidden.
    std::size_t PositionOf(std::size_t row) const noexcept;
    // Calls fn(row) for the store row at each view position from..to (inclusive, to less than
    // Count()), in the view's order: quicker than RowAt for each.
    template <class Fn>
    void ForEachRow(std::size_t from, std::size_t to, Fn&& fn) const;

  private:
    // The place in the view's order of a row, and the row at a place.
    std::size_t RankOf(std::size_t row) const noexcept { return rank_.empty() ? row : rank_[row]; }
    std::size_t RowOfRank(std::size_t rank) const noexcept {
        return order_.empty() ? rank : order_[rank];
    }
    bool ShownRank(std::size_t rank) const noexcept {
        return (shownBits_[rank / 64] >> (rank % 64) & 1) != 0;
    }
    // The place in the view's order of the shown row at `position`.
    std::size_t RankAt(std::size_t position) const noexcept;
    // The shown rows before place `rank`.
    std::size_t ShownBefore(std::size_t rank) const noexcept;
    // Counts of shown rows before each block of kBlockBits places, and one for the end.
    void CountBlocks();
    static constexpr std::size_t kBlockBits = 512;

    std::size_t total_ = 0;
    SortText sortedOn_ = SortText::Name;
    SortDirection direction_ = SortDirection::None;
    std::vector<std::uint32_t> order_;  // place -> store row; empty in the file's order
    std::vector<std::uint32_t> rank_;   // store row -> place; empty in the file's order
    bool filtered_ = false;
    std::size_t shown_ = 0;
    std::vector<std::uint64_t> shownBits_;  // by place: whether the row there is shown
    std::vector<std::uint32_t> blockCounts_;
};

template <class Fn>
void RowView::ForEachRow(std::size_t from, std::size_t to, Fn&& fn) const {
    if (from > to) return;
    if (!filtered_) {
        for (std::size_t p = from; p <= to; ++p)
            fn(RowOfRank(p));
        return;
    }
    std::size_t rank = RankAt(from);
    std::size_t left = to - from + 1;
    std::size_t word = rank / 64;
    std::uint64_t bits = shownBits_[word] & (~std::uint64_t{0} << (rank % 64));
    while (left != 0) {
        while (bits == 0)
            bits = shownBits_[++word];
        fn(RowOfRank(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
        bits &= bits - 1;
        --left;
    }
}

}  // namespace sonvista

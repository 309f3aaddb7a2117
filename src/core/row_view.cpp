#include "core/row_view.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/name_order.h"
#include "core/row_filter.h"
#include "core/store.h"

namespace sonvista {

namespace {

// A row while it is sorted: where its key lies among the keys, and the row.
struct Keyed {
    std::size_t at;
    std::uint32_t length;
    std::uint32_t row;
};

// The keys of the store's rows' shown names or locations, one after the other.
void MakeKeys(const PlaylistStore& store, SortText text, std::size_t rows, std::string& keys,
              std::vector<Keyed>& keyed) {
    std::u16string decoded;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t at = keys.size();
        if (text == SortText::Name) {
            std::string_view ascii;
            if (store.ShownNameAscii(row, ascii)) {
                AppendOrderKey(ascii, keys);
            } else {
                store.ShownName(row, decoded);
                AppendOrderKey(decoded, keys);
            }
        } else {
            std::u16string_view head;
            std::string_view tail;
            if (store.ShownLocationAscii(row, head, tail)) {
                // The prefix is ASCII too: its key goes in as the text's own.
                AppendOrderKey(std::u16string_view(head), keys);
                if (!head.empty() && !tail.empty() && tail[0] >= '0' && tail[0] <= '9' &&
                    head.back() >= u'0' && head.back() <= u'9') {
                    // A number across the two parts: the whole text's key instead.
                    keys.resize(at);
                    store.ShownLocation(row, decoded);
                    AppendOrderKey(decoded, keys);
                } else {
                    AppendOrderKey(tail, keys);
                }
            } else {
                store.ShownLocation(row, decoded);
                AppendOrderKey(decoded, keys);
            }
        }
        // A key longer than 4 GiB is ordered on its first 4 GiB.
        const std::size_t length = std::min<std::size_t>(keys.size() - at, UINT32_MAX);
        keyed.push_back({at, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(row)});
    }
}

}  // namespace

void RowView::Reset(std::size_t rows) noexcept {
    total_ = rows;
    direction_ = SortDirection::None;
    std::vector<std::uint32_t>().swap(order_);
    std::vector<std::uint32_t>().swap(rank_);
    ShowAll();
}

void RowView::ShowAll() noexcept {
    filtered_ = false;
    shown_ = total_;
    std::vector<std::uint64_t>().swap(shownBits_);
    std::vector<std::uint32_t>().swap(blockCounts_);
}

bool RowView::Sort(const PlaylistStore& store, SortText text, SortDirection direction) {
    try {
        std::vector<std::uint32_t> order, rank;
        if (direction != SortDirection::None) {
            std::vector<Keyed> keyed;
            std::string keys;
            keyed.reserve(total_);
            MakeKeys(store, text, total_, keys, keyed);
            const char* base = keys.data();
            auto less = [base](const Keyed& a, const Keyed& b) {
                return std::string_view(base + a.at, a.length) <
                       std::string_view(base + b.at, b.length);
            };
            // Stable both ways: rows that compare the same keep the file's order.
            if (direction == SortDirection::Ascending)
                std::stable_sort(keyed.begin(), keyed.end(), less);
            else
                std::stable_sort(keyed.begin(), keyed.end(),
                                 [&](const Keyed& a, const Keyed& b) { return less(b, a); });
            std::string().swap(keys);
            order.resize(total_);
            rank.resize(total_);
            for (std::size_t i = 0; i < total_; ++i) {
                order[i] = keyed[i].row;
                rank[keyed[i].row] = static_cast<std::uint32_t>(i);
            }
        }
        std::vector<std::uint64_t> bits;
        if (filtered_) {
            // The shown rows' bits move to their new places.
            bits.assign(shownBits_.size(), 0);
            for (std::size_t place = 0; place < total_; ++place) {
                if (!ShownRank(place)) continue;
                const std::size_t row = RowOfRank(place);
                const std::size_t to = order.empty() ? row : rank[row];
                bits[to / 64] |= std::uint64_t{1} << (to % 64);
            }
        }
        order_.swap(order);
        rank_.swap(rank);
        if (filtered_) {
            shownBits_.swap(bits);
            CountBlocks();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    sortedOn_ = text;
    direction_ = direction;
    return true;
}

bool RowView::Show(const RowFilter& filter) {
    if (!filter.HasWords()) {
        ShowAll();
        return true;
    }
    try {
        // Rows past those the filter looked at are hidden.
        std::vector<std::uint64_t> bits((total_ + 63) / 64);
        if (order_.empty()) {
            std::copy_n(filter.Matches().begin(), std::min(bits.size(), filter.Matches().size()),
                        bits.begin());
            if (total_ % 64 != 0) bits.back() &= (std::uint64_t{1} << (total_ % 64)) - 1;
        } else {
            for (std::size_t place = 0; place < total_; ++place) {
                const std::size_t row = order_[place];
                if (row < filter.Rows() && filter.Shows(row))
                    bits[place / 64] |= std::uint64_t{1} << (place % 64);
            }
        }
        std::vector<std::uint32_t> counts((total_ + kBlockBits - 1) / kBlockBits + 1);
        shownBits_.swap(bits);
        blockCounts_.swap(counts);
    } catch (const std::bad_alloc&) {
        return false;
    }
    filtered_ = true;
    CountBlocks();
    return true;
}

void RowView::CountBlocks() {
    const std::size_t wordsPerBlock = kBlockBits / 64;
    blockCounts_.resize((total_ + kBlockBits - 1) / kBlockBits + 1);
    std::size_t count = 0;
    for (std::size_t block = 0; block + 1 < blockCounts_.size(); ++block) {
        blockCounts_[block] = static_cast<std::uint32_t>(count);
        const std::size_t end = std::min(shownBits_.size(), (block + 1) * wordsPerBlock);
        for (std::size_t w = block * wordsPerBlock; w < end; ++w)
            count += static_cast<std::size_t>(std::popcount(shownBits_[w]));
    }
    blockCounts_.back() = static_cast<std::uint32_t>(count);
    shown_ = count;
}

std::size_t RowView::ShownBefore(std::size_t rank) const noexcept {
    const std::size_t block = rank / kBlockBits;
    std::size_t count = blockCounts_[block];
    for (std::size_t w = block * (kBlockBits / 64); w < rank / 64; ++w)
        count += static_cast<std::size_t>(std::popcount(shownBits_[w]));
    if (rank % 64 != 0)
        count += static_cast<std::size_t>(
            std::popcount(shownBits_[rank / 64] & ((std::uint64_t{1} << (rank % 64)) - 1)));
    return count;
}

std::size_t RowView::RankAt(std::size_t position) const noexcept {
    // The last block with no more than `position` shown rows before it holds the row.
    const auto after = std::upper_bound(blockCounts_.begin(), blockCounts_.end() - 1,
                                        static_cast<std::uint32_t>(position));
    const auto block = static_cast<std::size_t>(after - blockCounts_.begin()) - 1;
    std::size_t left = position - blockCounts_[block];
    std::size_t word = block * (kBlockBits / 64);
    for (;; ++word) {
        const auto n = static_cast<std::size_t>(std::popcount(shownBits_[word]));
        if (left < n) break;
        left -= n;
    }
    std::uint64_t bits = shownBits_[word];
    for (; left != 0; --left)
        bits &= bits - 1;
    return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

std::size_t RowView::RowAt(std::size_t position) const noexcept {
    return RowOfRank(filtered_ ? RankAt(position) : position);
}

std::size_t RowView::PositionOf(std::size_t row) const noexcept {
    const std::size_t rank = RankOf(row);
    if (!filtered_) return rank;
    return ShownRank(rank) ? ShownBefore(rank) : kHidden;
}

}  // namespace sonvista

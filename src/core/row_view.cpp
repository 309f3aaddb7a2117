#include "core/row_view.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>

#include "core/name_order.h"
#include "core/row_filter.h"
#include "core/store.h"

namespace sonvista {

namespace {

// A row while it is sorted: its key, and the row.
struct Keyed {
    const char* key;
    std::uint32_t length;
    std::uint32_t row;
};

// The rows' keys, in blocks that never move, each key whole in one of them.
class Keys {
  public:
    // Room for a key of at most `size` bytes.
    char* Room(std::size_t size) {
        if (size > left_) {
            const std::size_t block = std::max(size, kBlock);
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
            free_ = blocks_.back().get();
            left_ = block;
        }
        return free_;
    }
    // The key written in that room up to `end`.
    Keyed Take(char* end, std::size_t row) {
        const auto size = static_cast<std::size_t>(end - free_);
        // A key of more than 4 GiB is ordered on its first 4 GiB.
        const Keyed keyed{free_,
                          static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX)),
                          static_cast<std::uint32_t>(row)};
        free_ = end;
        left_ -= size;
        return keyed;
    }

  private:
    static constexpr std::size_t kBlock = std::size_t{1} << 22;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

// The key of the store's row's shown name or location: from the row's own bytes when they
// are ASCII, else from the text decoded.
Keyed KeyOf(const PlaylistStore& store, SortText text, std::size_t row, Keys& keys,
            std::u16string& decoded) {
    std::string_view bytes;
    std::u16string_view head;
    if (text == SortText::Name) {
        bytes = store.ShownNameBytes(row);
        if (char* end = PutOrderKey(bytes, keys.Room(OrderKeyRoom(bytes.size()))))
            return keys.Take(end, row);
        store.ShownName(row, decoded);
    } else {
        auto isDigit = [](auto c) { return c >= '0' && c <= '9'; };
        // A number across the prefix and the bytes after it is read from the whole text.
        if (store.ShownLocationBytes(row, head, bytes) &&
            (head.empty() || bytes.empty() || !isDigit(head.back()) || !isDigit(bytes[0]))) {
            char* at = PutOrderKey(head, keys.Room(OrderKeyRoom(head.size() + bytes.size())));
            if (char* end = PutOrderKey(bytes, at)) return keys.Take(end, row);
        }
        store.ShownLocation(row, decoded);
    }
    return keys.Take(PutOrderKey(decoded, keys.Room(OrderKeyRoom(decoded.size()))), row);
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
    // Back to the file's order first, so that the old order is let go before a new one is
    // made: the filter's bits move to the rows' own places.
    if (direction_ != SortDirection::None) {
        if (filtered_) {
            std::vector<std::uint64_t> bits;
            try {
                bits.assign(shownBits_.size(), 0);
            } catch (const std::bad_alloc&) {
                return false;
            }
            for (std::size_t place = 0; place < total_; ++place)
                if (ShownRank(place))
                    bits[order_[place] / 64] |= std::uint64_t{1} << (order_[place] % 64);
            shownBits_.swap(bits);
            CountBlocks();
        }
        std::vector<std::uint32_t>().swap(order_);
        std::vector<std::uint32_t>().swap(rank_);
        direction_ = SortDirection::None;
    }
    sortedOn_ = text;
    if (direction == SortDirection::None) return true;
    try {
        std::vector<Keyed> keyed;
        keyed.reserve(total_);
        {
            Keys keys;
            std::u16string decoded;
            for (std::size_t row = 0; row < total_; ++row)
                keyed.push_back(KeyOf(store, text, row, keys, decoded));
            auto less = [](const Keyed& a, const Keyed& b) {
                return std::string_view(a.key, a.length) < std::string_view(b.key, b.length);
            };
            // Stable both ways: rows that compare the same keep the file's order.
            if (direction == SortDirection::Ascending)
                std::stable_sort(keyed.begin(), keyed.end(), less);
            else
                std::stable_sort(keyed.begin(), keyed.end(),
                                 [&](const Keyed& a, const Keyed& b) { return less(b, a); });
        }
        std::vector<std::uint32_t> order(total_), rank(total_);
        std::vector<std::uint64_t> bits(filtered_ ? shownBits_.size() : 0);
        for (std::size_t place = 0; place < total_; ++place) {
            const std::uint32_t row = keyed[place].row;
            order[place] = row;
            rank[row] = static_cast<std::uint32_t>(place);
            // The shown rows' bits move to the rows' new places.
            if (filtered_ && ShownRank(row)) bits[place / 64] |= std::uint64_t{1} << (place % 64);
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

// The filter typed above the list: a row is shown when each word of the text (words are split
// on spaces) is in its shown name or in its shown location, case-blind as name_order.h folds
// case. A text with no words shows every row.
//
// No keystroke waits on the one before: Start takes the new text at once, and Step looks at
// the rows a slice at a time, so that the window can run it when idle and start over on the
// next keystroke. A text that only narrows the last one finished (each of that text's words is
// in one of the new text's words) looks only at the rows that text let through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonvista {

class PlaylistStore;

class RowFilter {
  public:
    // Forgets every text and result: for a new playlist.
    void Reset() noexcept;
    // Starts filtering the store's first `rows` rows on `text`; whatever was under way is
    // dropped. False when memory runs out: nothing under way then.
    bool Start(std::u16string_view text, std::size_t rows);
    // Looks at up to `budget` rows (rows the text need not look at are passed over without
    // counting); true once the text's result is whole (at once for a text with no words, or
    // when nothing is under way). A row of ASCII texts takes some 50 ns, one to be decoded
    // some 150 ns (bench_scanner --view).
    bool Step(const PlaylistStore& store, std::size_t budget);
    bool Done() const noexcept { return !underWay_; }

    // The last text finished: whether it has words, whether it lets row `row` (less than
    // Rows()) through, how many rows it looked at and let through.
    bool HasWords() const noexcept { return !doneWords_.empty(); }
    bool Shows(std::size_t row) const noexcept {
        return doneWords_.empty() || (done_[row / 64] >> (row % 64) & 1) != 0;
    }
    std::size_t Rows() const noexcept { return doneRows_; }
    std::size_t Matched() const noexcept { return matched_; }
    // One bit per row of Rows(), row r at bit r % 64 of word r / 64 (with words).
    const std::vector<std::uint64_t>& Matches() const noexcept { return done_; }

  private:
    struct Word {
        std::u16string folded;  // with its case folded
        std::string ascii;      // the same, when it is all ASCII; else empty
    };
    bool Matches(const PlaylistStore& store, std::size_t row);

    std::vector<Word> words_;      // of the text under way
    std::vector<Word> doneWords_;  // of the last text finished
    std::vector<std::uint64_t> done_, work_;
    bool underWay_ = false;
    bool narrowing_ = false;  // only the rows done_ lets through are looked at
    bool utf8_ = false;       // the store's texts are UTF-8
    std::size_t rows_ = 0, next_ = 0, found_ = 0;
    std::size_t doneRows_ = 0, matched_ = 0;
    std::u16string name_, location_;  // a row's texts, decoded and folded
};

}  // namespace sonvista

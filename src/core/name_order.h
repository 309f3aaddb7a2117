// How the list orders and matches its texts: case-blind, and a run of digits read as the number
// it writes, so that "Track 2" comes before "Track 10" and "track" finds "TRACK".
//
// Case is folded one UTF-16 unit to one unit, to the small letter, for: ASCII; Latin-1's
// letters; Latin Extended-A (but for the Turkish dotted and dotless i, which are left as they
// are); Latin Extended-B's paired letters; Latin Extended Additional (and the capital sharp s
// to ß); Greek (the accented capitals too, and the final sigma to σ); Cyrillic and its
// supplement; Armenian; the full-width Latin letters. Accents are kept: é and É are the same
// letter, e is another (see below for the order). No letter outside ASCII folds to one inside
// it.
//
// Texts are ordered on their folded characters by code point, except that:
//   - a run of the digits 0-9 is one number, compared by its value (leading zeros dropped,
//     then the longer run of significant digits is the larger, then digit by digit; runs of
//     any length);
//   - as Windows lists names, the ASCII characters that are neither letters nor digits
//     (space, punctuation, symbols: "_", "[", "~") come first, in the order of their codes,
//     then numbers, then letters;
//   - a letter with marks (accents, a cedilla, a stroke: é, ç, ø) is first ordered as its
//     base letter (e), and ß, æ, œ and ĳ as ss, ae, oe and ij; only between texts whose letters
//     are then all the same do the marks count, the letter with none first ("e" < "é" <
//     "f"). The letters with marks are those of Latin-1, Latin Extended-A and -B, Greek and
//     Latin Extended Additional; Cyrillic letters are ordered as they are.
// Texts that compare the same keep the order they had.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonvista {

// The unit `unit` with its case folded, as above.
char16_t FoldCase(char16_t unit) noexcept;
// The same for each of `size` units at `text`, in place.
void FoldCase(char16_t* text, std::size_t size) noexcept;
// The same for an ASCII byte.
constexpr char FoldAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Writes at `out` the bytes whose plain byte order (shorter first on a tie) is the order of
// the texts above: two texts compare as their keys do. From UTF-16, or from ASCII bytes, which
// give the same key as the same text in UTF-16. A text of `n` units or bytes is given
// OrderKeyRoom(n) bytes, which it may use all of; returns the end of its key. Bytes that are
// not all ASCII return nullptr (their text is to be decoded first).
constexpr std::size_t OrderKeyRoom(std::size_t n) {
    return 5 * n + 12;
}
char* PutOrderKey(std::u16string_view text, char* out) noexcept;
char* PutOrderKey(std::string_view ascii, char* out) noexcept;
// The same, appended to `key` (nothing for bytes not all ASCII).
void AppendOrderKey(std::u16string_view text, std::string& key);
void AppendOrderKey(std::string_view ascii, std::string& key);

// Compares two texts in that order: less than, equal to or more than zero.
int CompareNames(std::u16string_view a, std::u16string_view b);

}  // namespace sonvista

// The rows of the playlist on show, kept as they were read from the file: one text arena and a
// small record per row. The list asks for what it shows; nothing is copied into it. The texts
// are decoded into UTF-16 only where they leave the program: shown, tested, copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace sonvista {

// A per-thread buffer that a huge text made huge is let go, rather than held for the next,
// ordinary text.
inline void LetGoIfHuge(std::u16string& buffer) noexcept {
    if (buffer.capacity() > (std::size_t{1} << 16)) std::u16string().swap(buffer);
}

class PlaylistStore {
  public:
    // At most this many rows: the list counts its rows in an int.
    static constexpr std::size_t kMaxRows = 0x7FFFFFFF;

    PlaylistStore() = default;
    PlaylistStore(const PlaylistStore&) = delete;
    PlaylistStore& operator=(const PlaylistStore&) = delete;

    // Empties the store for a new playlist at `playlistPath`, whose first two characters are
    // the prefix of every location read without a drive. The texts are ANSI text until
    // SetEncoding says otherwise.
    void Begin(std::u16string_view playlistPath);
    // The encoding of the rows' texts, known once the whole file is read. Whether a row has a
    // drive is then decided on its characters.
    void SetEncoding(TextEncoding encoding);
    TextEncoding Encoding() const noexcept { return encoding_; }
    // How ANSI text is decoded: the system's code page; Latin-1 until told.
    void SetAnsiDecoder(AnsiDecoder decoder) noexcept { ansi_ = decoder; }
    // Empties the store and gives its memory back.
    void Clear() noexcept;

    // Appends a row. False, and nothing appended, when memory runs out or the store is full.
    bool Append(std::string_view name, std::string_view location);

    std::size_t Count() const noexcept { return rows_.size(); }
    std::u16string_view Prefix() const noexcept { return {prefix_, prefixLength_}; }
    std::string_view Name(std::size_t row) const noexcept {
        const Record& r = rows_[row];
        return {r.text, r.nameLength};
    }
    // The location as read, without the prefix.
    std::string_view Location(std::size_t row) const noexcept {
        const Record& r = rows_[row];
        return {r.text + r.nameLength, r.locationLength};
    }
    // Whether the location is shown, tested and copied with the prefix in front: it has no
    // drive (its second character is not ':'). Final once SetEncoding has been told.
    bool Prefixed(std::size_t row) const noexcept { return rows_[row].prefixed != 0; }

    int Image(std::size_t row) const noexcept { return rows_[row].image; }
    void SetImage(std::size_t row, int image) noexcept { rows_[row].image = image; }
    // The existence test's answer. Rows are answered from several threads at once; each row by
    // one of them, and no other field changes meanwhile.
    bool Exists(std::size_t row) const noexcept { return rows_[row].exists != 0; }
    void SetExists(std::size_t row, bool exists) noexcept {
        rows_[row].exists = static_cast<std::uint8_t>(exists);
    }

    // The texts the system is given, in UTF-16. Every text of a row that leaves the program
    // goes through one of these three, decoded in the store's encoding.
    //
    // What the list shows in a cell (column 0 the name, 1 the location): the text up to its
    // first NUL, cut to at most `room` - 1 units (never between the two of a surrogate pair)
    // and ended by a zero unit. `room` must be at least 1.
    void CellText(std::size_t row, int column, char16_t* buffer, std::size_t room) const;
    // What the existence test and the shell look at: the location with its prefix, whole.
    // Returns the prefix's length in units (0 without one). Safe from several threads at once.
    std::size_t LocationText(std::size_t row, std::u16string& out) const;
    // What the copy stages: the location with its prefix, up to its first NUL, appended to
    // `out` at `at`; returns the position after it. `out` grows as needed, with room for a
    // terminator after the text.
    std::size_t CopyText(std::size_t row, std::vector<char16_t>& out, std::size_t at) const;

    // A text of the store's rows in UTF-16.
    void Decode(std::string_view text, std::u16string& out) const;

  private:
    struct Record {
        const char* text;  // the name's bytes, then the location's
        std::uint32_t nameLength;
        std::uint32_t locationLength;
        std::int32_t image;
        std::uint8_t prefixed;
        std::uint8_t exists;
    };

    // Room for `size` bytes that stay where they are until the store is emptied.
    char* Allocate(std::size_t size);

    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;

    std::vector<Record> rows_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;  // the unused end of the last chunk
    std::size_t freeSize_ = 0;
    char16_t prefix_[4] = {};  // two characters, each perhaps a surrogate pair
    std::size_t prefixLength_ = 0;
    TextEncoding encoding_ = TextEncoding::Ansi;
    AnsiDecoder ansi_ = DecodeLatin1;
};

}  // namespace sonvista

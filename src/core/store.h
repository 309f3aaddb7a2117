// The rows of the playlist on show, kept as they were read from the file: one text arena and a
// small record per row. The list asks for what it shows; nothing is copied into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sonvista {

class PlaylistStore {
  public:
    // At most this many rows: the list counts its rows in an int.
    static constexpr std::size_t kMaxRows = 0x7FFFFFFF;

    PlaylistStore() = default;
    PlaylistStore(const PlaylistStore&) = delete;
    PlaylistStore& operator=(const PlaylistStore&) = delete;

    // Empties the store for a new playlist at `playlistPath`, whose first two characters are
    // the prefix of every location read without a drive.
    void Begin(std::string_view playlistPath);
    // Empties the store and gives its memory back.
    void Clear() noexcept;

    // Appends a row. False, and nothing appended, when memory runs out or the store is full.
    bool Append(std::string_view name, std::string_view location);

    std::size_t Count() const noexcept { return rows_.size(); }
    std::string_view Prefix() const noexcept { return {prefix_, prefixLength_}; }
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
    // drive (its second character is not ':').
    bool Prefixed(std::size_t row) const noexcept { return rows_[row].prefixed != 0; }

    int Image(std::size_t row) const noexcept { return rows_[row].image; }
    void SetImage(std::size_t row, int image) noexcept { rows_[row].image = image; }
    // The existence test's answer. Rows are answered from several threads at once; each row by
    // one of them, and no other field changes meanwhile.
    bool Exists(std::size_t row) const noexcept { return rows_[row].exists != 0; }
    void SetExists(std::size_t row, bool exists) noexcept {
        rows_[row].exists = static_cast<std::uint8_t>(exists);
    }

    // The texts the system is given. Every text of a row that leaves the program goes through
    // one of these three; today they hand the bytes on as they are, to the ANSI interfaces.
    //
    // What the list shows in a cell (column 0 the name, 1 the location): the text up to its
    // first NUL, cut to `room` - 1 bytes and ended by a NUL. `room` must be at least 1.
    void CellText(std::size_t row, int column, char* buffer, std::size_t room) const noexcept;
    // What the existence test and the shell look at: the location with its prefix, whole.
    void LocationText(std::size_t row, std::string& out) const;
    // What the copy stages: the location with its prefix, up to its first NUL, appended to
    // `out` at `at`; returns the position after it. `out` grows as needed.
    std::size_t CopyText(std::size_t row, std::vector<unsigned char>& out, std::size_t at) const;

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
    char prefix_[2] = {};
    std::size_t prefixLength_ = 0;
};

}  // namespace sonvista

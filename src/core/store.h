// The rows of the playlist on show, kept as they were read from the file: one text arena and a
// small record per row. The list asks for what it shows; nothing is copied into it. The texts
// are decoded into UTF-16 only where they leave the program: shown, tested, copied.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "core/text.h"

namespace sonvista {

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
    // The encoding of the rows' texts, told once it is settled: perhaps at the start of the
    // file (a byte-order mark, the file's name), perhaps only at its end. Whether a row has a
    // drive is then decided on its characters, for the rows appended so far and for those to
    // come. Rows appended meanwhile may be read from other threads; see EncodingSettled.
    void SetEncoding(TextEncoding encoding);
    TextEncoding Encoding() const noexcept { return encoding_.load(std::memory_order_relaxed); }
    // Whether SetEncoding has been told. Safe from any thread: once it says true, every row's
    // texts and prefix are final, and so are those of rows appended later.
    bool EncodingSettled() const noexcept { return settled_.load(std::memory_order_acquire); }
    // How ANSI text is decoded: the system's code page; Latin-1 until told.
    void SetAnsiDecoder(AnsiDecoder decoder) noexcept { ansi_ = decoder; }
    // Empties the store and gives its memory back.
    void Clear() noexcept;

    // Appends a row. False, and nothing appended, when memory runs out or the store is full.
    // The rows already there stay where they are: other threads may go on reading them (and
    // checking their existence) while rows are appended, if they were told of them through
    // something that orders the two, such as an atomic count.
    bool Append(std::string_view name, std::string_view location);

    std::size_t Count() const noexcept { return count_; }
    std::u16string_view Prefix() const noexcept { return {prefix_, prefixLength_}; }
    std::string_view Name(std::size_t row) const noexcept {
        const Record& r = At(row);
        return {r.text, r.nameLength};
    }
    // The location as read, without the prefix.
    std::string_view Location(std::size_t row) const noexcept {
        const Record& r = At(row);
        return {r.text + r.nameLength, r.locationLength};
    }
    // Whether the location is shown, tested and copied with the prefix in front: it has no
    // drive (its second character is not ':') and is no share, device or stream; a `file:` URI
    // when the path it names has no drive. Final once SetEncoding has been told, and for a
    // location that starts with ASCII from the start.
    bool Prefixed(std::size_t row) const noexcept { return At(row).prefixed != 0; }
    // How the location is written: a path, a `file:` URI, a stream.
    LocationForm Form(std::size_t row) const noexcept { return At(row).form; }
    // Whether the location is all ASCII, which reads the same in every encoding.
    bool LocationIsAscii(std::size_t row) const noexcept { return IsAscii(Location(row)); }

    int Image(std::size_t row) const noexcept { return At(row).image; }
    void SetImage(std::size_t row, int image) noexcept { At(row).image = image; }

    // The result of the row's existence check, and whether it has one that holds in the settled
    // encoding. Rows are checked from several threads at once, each row by one of them, while
    // the window reads the results that are in: each row's result is one byte, written and
    // read whole.
    enum CheckResult : std::uint8_t {
        kMissing = 0,
        kExists = 1,
        // The file was found under the location with its percent escapes decoded, which is
        // what the row then shows, tests and copies.
        kFoundDecoded = 2 | kExists,
        // Not asked about: a stream, a device, or another machine's path in a playlist that
        // did not come from the network.
        kNotAsked = 4,
    };
    bool Exists(std::size_t row) const noexcept { return (ResultOf(row) & kExists) != 0; }
    bool NotAsked(std::size_t row) const noexcept { return (ResultOf(row) & kNotAsked) != 0; }
    bool Checked(std::size_t row) const noexcept {
        const std::uint8_t checked = LoadCheck(row) & (kChecked | kCheckedAsUtf8);
        return checked == kChecked ||
               (checked == kCheckedAsUtf8 && EncodingSettled() && Encoding() == TextEncoding::Utf8);
    }
    void SetChecked(std::size_t row, CheckResult result) noexcept { Put(row, result | kChecked); }
    // A result for the location as LocationTextAsUtf8 gave it: it holds if the file turns out
    // to be UTF-8.
    void SetCheckedIfUtf8(std::size_t row, CheckResult result) noexcept {
        Put(row, result | kCheckedAsUtf8);
    }
    // Back to no result, before the row is checked again.
    void ForgetCheck(std::size_t row) noexcept { Put(row, 0); }

    // The texts the system is given, in UTF-16. Every text of a row that leaves the program
    // goes through one of these three, decoded in the store's encoding.
    //
    // What the list shows of the row's name and of its location: the text up to its first
    // NUL, cut to at most `room` - 1 units (never between the two of a surrogate pair) and
    // ended by a zero unit. `room` must be at least 1. The location shows the prefix when it
    // has one, and the path a `file:` URI or a decoded location names.
    void ShownName(std::size_t row, char16_t* buffer, std::size_t room) const;
    void ShownLocation(std::size_t row, char16_t* buffer, std::size_t room) const;
    // The same texts whole, for ordering and filtering the rows.
    void ShownName(std::size_t row, std::u16string& out) const;
    void ShownLocation(std::size_t row, std::u16string& out) const;
    // The same texts as the row's own bytes, where they show those bytes decoded and nothing
    // else: what ordering and filtering read first, without decoding, when the bytes are ASCII
    // (which read the same in every encoding). The name always does: its bytes up to the first
    // NUL. The location does when it is a plain path with no escapes and its prefix is ASCII:
    // `head` (the prefix, perhaps empty) then `tail` decoded; false for any other, which only
    // ShownLocation gives.
    std::string_view ShownNameBytes(std::size_t row) const noexcept { return UpToNul(Name(row)); }
    bool ShownLocationBytes(std::size_t row, std::u16string_view& head,
                            std::string_view& tail) const noexcept;
    // The location as the playlist holds it, decoded, up to its first NUL: what a save writes
    // back for a row it keeps as it was read.
    void LocationAsRead(std::size_t row, std::u16string& out) const {
        Decode(UpToNul(Location(row)), out);
    }
    // Whether the row's result says its file was found under its location with the percent
    // escapes decoded.
    bool FoundDecoded(std::size_t row) const noexcept { return ResultOf(row) == kFoundDecoded; }
    // What the existence test and the shell look at: the location with its prefix, whole.
    // Returns the prefix's length in units (0 without one). Safe from several threads at once.
    std::size_t LocationText(std::size_t row, std::u16string& out) const;
    // The same as it reads if the file is UTF-8, while its encoding is not yet settled.
    std::size_t LocationTextAsUtf8(std::size_t row, std::u16string& out) const;
    // What the copy stages: the location with its prefix, up to its first NUL and with every
    // '/' made '\\', appended to `out` at `at`, which moves past it. `out` grows as needed,
    // with room for a terminator after the text. False, and nothing staged, for a row that
    // names no file to copy: a stream or a device. From one thread at a time.
    bool CopyText(std::size_t row, std::vector<char16_t>& out, std::size_t& at) const;

    // A text of the store's rows in UTF-16.
    void Decode(std::string_view text, std::u16string& out) const;

    // A row given a new location: a full path found for a missing file, which from then on
    // is what the row shows, checks and copies (LocationText, CopyText, the shown location);
    // its location as read stays, for the undo.
    struct NewLocation {
        std::size_t row;
        std::u16string path;
    };
    // Gives each row its new location and the result that its file exists, as one step that
    // UndoRelink takes back whole. The row's image stays as it was; the caller gives it its
    // type's. False, and nothing changed, when memory runs out. Not while the rows are being
    // checked.
    bool Relink(const std::vector<NewLocation>& rows);
    bool Relinked(std::size_t row) const noexcept { return At(row).relinked != 0; }
    bool CanUndoRelink() const noexcept { return !undo_.empty(); }
    // Takes back the last step of Relink whole: every row it touched as it was before, its
    // image and its check's result too. Appends the rows to `rows`; false when there is none,
    // or no memory for `rows` (nothing is taken back then).
    bool UndoRelink(std::vector<std::size_t>* rows = nullptr);

  private:
    struct Record {
        const char* text;  // the name's bytes, then the location's
        std::uint32_t nameLength;
        std::uint32_t locationLength;
        std::int32_t image;
        std::uint8_t prefixed;
        std::uint8_t check;  // a CheckResult, and kChecked or kCheckedAsUtf8 once there is one
        LocationForm form;
        std::uint8_t relinked;  // the row's location is its path in relinked_
    };

    // The records live in blocks that never move: block k holds kFirstBlock << k of them, so
    // the blocks double as a vector's room does, without copying what is there.
    static constexpr std::size_t kFirstBlock = 1024;
    static constexpr std::size_t kBlocks = 22;  // room for kMaxRows
    static std::size_t BlockOf(std::size_t row) noexcept {
        return static_cast<std::size_t>(std::bit_width(row / kFirstBlock + 1)) - 1;
    }
    static std::size_t FirstRowOf(std::size_t block) noexcept {
        return kFirstBlock * ((std::size_t{1} << block) - 1);
    }
    const Record& At(std::size_t row) const noexcept {
        const std::size_t block = BlockOf(row);
        return blocks_[block][row - FirstRowOf(block)];
    }
    Record& At(std::size_t row) noexcept {
        return const_cast<Record&>(std::as_const(*this).At(row));
    }
    template <class Visit>
    void ForEachRecord(Visit visit) {
        for (std::size_t block = 0, row = 0; row < count_; ++block) {
            const std::size_t n = std::min(count_ - row, kFirstBlock << block);
            for (std::size_t i = 0; i < n; ++i)
                visit(blocks_[block][i]);
            row += n;
        }
    }
    static constexpr std::uint8_t kChecked = 8, kCheckedAsUtf8 = 16;
    static constexpr std::uint8_t kResultBits = kExists | kFoundDecoded | kNotAsked;
    // The check byte with what says whether it holds; taken in whole, so that what a check
    // wrote before its result is seen with it.
    std::uint8_t LoadCheck(std::size_t row) const noexcept {
        return std::atomic_ref<const std::uint8_t>(At(row).check).load(std::memory_order_acquire);
    }
    static std::uint8_t LoadCheck(const Record& r) noexcept {
        return std::atomic_ref<const std::uint8_t>(r.check).load(std::memory_order_acquire);
    }
    std::uint8_t ResultOf(std::size_t row) const noexcept { return LoadCheck(row) & kResultBits; }
    void Put(std::size_t row, unsigned check) noexcept {
        std::atomic_ref<std::uint8_t>(At(row).check)
            .store(static_cast<std::uint8_t>(check), std::memory_order_release);
    }
    void DecodeIn(TextEncoding encoding, std::string_view text, std::u16string& out) const;
    // Whether a location has a drive (its second character is ':'), read in `encoding`.
    bool HasDriveIn(TextEncoding encoding, std::string_view location) const;
    // Whether a location in `form` gets the prefix, read in `encoding`.
    bool NeedsPrefixIn(TextEncoding encoding, LocationForm form, std::string_view location) const;
    std::size_t LocationTextIn(TextEncoding encoding, bool prefixed, const Record& r,
                               std::u16string& out) const;
    // The shown location in `out`, decoded from at most `most` bytes of the location.
    void ShownLocationIn(std::size_t row, std::size_t most, std::u16string& out) const;

    // Room for `size` bytes that stay where they are until the store is emptied.
    char* Allocate(std::size_t size);

    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;

    std::array<std::unique_ptr<Record[]>, kBlocks> blocks_;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;  // the unused end of the last chunk
    std::size_t freeSize_ = 0;
    char16_t prefix_[4] = {};  // two characters, each perhaps a surrogate pair
    std::size_t prefixLength_ = 0;
    std::atomic<TextEncoding> encoding_{TextEncoding::Ansi};
    std::atomic<bool> settled_{false};
    AnsiDecoder ansi_ = DecodeLatin1;
    mutable std::u16string copied_;  // CopyText's decoded location
    // The relinked rows' paths, and Relink's steps, each row as it was before the step.
    struct BeforeRelink {
        std::size_t row;
        std::int32_t image;
        std::uint8_t prefixed;
        std::uint8_t check;
        LocationForm form;
        std::uint8_t relinked;
        std::u16string path;
    };
    std::unordered_map<std::size_t, std::u16string> relinked_;
    std::vector<std::vector<BeforeRelink>> undo_;
};

}  // namespace sonvista

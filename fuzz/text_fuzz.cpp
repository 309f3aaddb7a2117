// Any bytes as a playlist's file, read through the text in front of the scanner: the encoding
// chosen and the bytes delivered must not depend on how the file delivers them; a file without
// a byte-order mark reaches the scanner exactly as it is (so an ANSI file gives the rows it
// always gave); a UTF-16 file comes out as valid UTF-8 with one character for every unit
// (U+FFFD for an unpaired surrogate or an odd last byte); and the UTF-8 decoder and the
// validity watch agree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/playlist_text.h"
#include "fuzz_check.h"
#include "support/memory_source.h"

namespace sonvista {
namespace {

using fuzz::Check;

struct Delivered {
    std::string bytes;
    TextEncoding encoding;
};

enum class Mark { None, Utf8, Utf16Le, Utf16Be };

// How a file announces itself in its first bytes.
Mark MarkOf(std::string_view file) {
    if (file.starts_with("\xFF\xFE")) return Mark::Utf16Le;
    if (file.starts_with("\xFE\xFF")) return Mark::Utf16Be;
    if (file.starts_with("\xEF\xBB\xBF")) return Mark::Utf8;
    return Mark::None;
}

// Reads of `chunk` bytes at most; 0 means every read delivers all that was asked for.
Delivered ReadAll(std::string_view file, bool byName, std::size_t chunk, std::size_t ask) {
    support::MemorySource source(file, chunk != 0 ? chunk : file.size());
    PlaylistText text(source, byName);
    Delivered d;
    std::string buffer(ask, '\0');
    for (;;) {
        const std::size_t n = text.Read(reinterpret_cast<unsigned char*>(buffer.data()), ask);
        if (n == 0) break;
        Check(n <= ask, "delivered more than asked for");
        d.bytes.append(buffer.data(), n);
    }
    Check(!source.readAfterEnd, "read again after the end of the file");
    d.encoding = text.Encoding();
    return d;
}

std::string Utf8Of(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool HasNonAscii(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace
}  // namespace sonvista

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonvista;
    if (size == 0) return 0;
    // The first byte picks the name rule and the read sizes; the rest is the file.
    const bool byName = (data[0] & 1) != 0;
    const std::size_t chunk = (data[0] >> 1) % 8;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);

    const Delivered whole = ReadAll(file, byName, 0, 64 * 1024);
    const Delivered pieces = ReadAll(file, byName, chunk, 1 + (data[0] >> 4));
    Check(whole.bytes == pieces.bytes, "the bytes delivered depend on the read sizes");
    Check(whole.encoding == pieces.encoding, "the encoding depends on the read sizes");

    // The decoder and the watch agree: valid text is exactly the text that survives a round
    // trip through UTF-16.
    std::u16string decoded;
    DecodeUtf8(file, decoded);
    Check(decoded.size() <= file.size(), "more units than bytes");
    Utf8Watch watch;
    watch.Feed(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    const bool roundTrips = Utf8Of(decoded) == file;
    Check(watch.IsUtf8Text() == (roundTrips && HasNonAscii(file)),
          "the watch and the decoder disagree on what is valid");

    switch (MarkOf(file)) {
        case Mark::None:
            Check(whole.bytes == file, "a file without a mark reaches the scanner changed");
            Check(whole.encoding ==
                      (byName || watch.IsUtf8Text() ? TextEncoding::Utf8 : TextEncoding::Ansi),
                  "the wrong encoding for a file without a mark");
            break;
        case Mark::Utf8:
            Check(whole.bytes == file.substr(3), "the UTF-8 mark is not dropped, or more is");
            Check(whole.encoding == TextEncoding::Utf8, "a UTF-8 mark does not mean UTF-8");
            break;
        case Mark::Utf16Le:
        case Mark::Utf16Be: {
            Check(whole.encoding == TextEncoding::Utf8, "UTF-16 does not come out as UTF-8");
            std::u16string units;
            DecodeUtf8(whole.bytes, units);
            Check(Utf8Of(units) == whole.bytes, "UTF-16 comes out as invalid UTF-8");
            // Every unit is a character, a pair of them one character: nothing is dropped.
            std::size_t characters = 0;
            for (std::size_t i = 0; i < units.size(); ++i) {
                ++characters;
                if (units[i] >= 0xD800 && units[i] <= 0xDBFF) ++i;
            }
            const std::size_t fileUnits = (file.size() - 2 + 1) / 2;
            Check(characters <= fileUnits && units.size() == fileUnits,
                  "UTF-16 units were dropped or added");
            break;
        }
    }
    return 0;
}

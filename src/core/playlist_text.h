// The playlist's bytes on their way from the file to the scanner (see text.h for the rules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/scanner.h"
#include "core/text.h"

namespace sonvista {

// The playlist's bytes as the scanner reads them, and the encoding of their text. In front of
// the opened file: a UTF-16 file comes out as UTF-8, a UTF-8 byte-order mark is dropped, any
// other file comes out as it is while a Utf8Watch looks at every block. Encoding() is final
// once EncodingSettled() says so, and at the latest once Read has delivered 0.
class PlaylistText final : public ByteSource {
  public:
    // `utf8ByName`: the file's name says UTF-8 (see NamesUtf8Playlist).
    PlaylistText(ByteSource& file, bool utf8ByName) : file_(file), utf8ByName_(utf8ByName) {}

    std::size_t Read(unsigned char* buffer, std::size_t size) override;
    void Close() override { file_.Close(); }

    TextEncoding Encoding() const;
    // Whether Encoding() is already final: the file announced itself, its name says UTF-8, or
    // bytes that no UTF-8 text holds have come.
    bool EncodingSettled() const {
        return mark_ != Mark::None || utf8ByName_ || watch_.IsNotUtf8();
    }

  private:
    // How the file announced itself: no mark, or which one.
    enum class Mark { None, Utf8, Utf16Le, Utf16Be };

    void Start();
    std::size_t ReadUtf16(unsigned char* buffer, std::size_t size);
    void Transcode(const unsigned char* data, std::size_t size, bool end);

    ByteSource& file_;
    bool utf8ByName_;
    bool started_ = false;
    bool ended_ = false;
    Mark mark_ = Mark::None;
    Utf8Watch watch_;
    // Bytes read while looking for a mark and not yet delivered.
    unsigned char head_[3] = {};
    std::size_t headPos_ = 0, headEnd_ = 0;
    // UTF-16: the file's bytes, the UTF-8 made of them and not yet delivered, and what is
    // carried from one read to the next (a lone byte, a high surrogate waiting for its pair).
    std::vector<unsigned char> raw_, out_;
    std::size_t outPos_ = 0;
    int carriedByte_ = -1;
    std::uint32_t highSurrogate_ = 0;
};

}  // namespace sonvista

#include "core/playlist_text.h"

#include <algorithm>
#include <cstring>

namespace sonvista {

namespace {

constexpr std::size_t kRawBlock = 32 * 1024;

}  // namespace

void PlaylistText::Start() {
    started_ = true;
    // The mark is looked for in the first three bytes, however the file delivers them.
    while (headEnd_ < sizeof head_) {
        const std::size_t n = file_.Read(head_ + headEnd_, sizeof head_ - headEnd_);
        if (n == 0) {
            ended_ = true;
            break;
        }
        headEnd_ += std::min(n, sizeof head_ - headEnd_);
    }
    if (headEnd_ >= 2 && head_[0] == 0xFF && head_[1] == 0xFE) {
        mark_ = Mark::Utf16Le;
        headPos_ = 2;
    } else if (headEnd_ >= 2 && head_[0] == 0xFE && head_[1] == 0xFF) {
        mark_ = Mark::Utf16Be;
        headPos_ = 2;
    } else if (headEnd_ == 3 && head_[0] == 0xEF && head_[1] == 0xBB && head_[2] == 0xBF) {
        mark_ = Mark::Utf8;
        headPos_ = 3;
    } else if (!utf8ByName_) {
        watch_.Feed(head_, headEnd_);
    }
}

std::size_t PlaylistText::Read(unsigned char* buffer, std::size_t size) {
    if (!started_) Start();
    if (size == 0) return 0;
    if (mark_ == Mark::Utf16Le || mark_ == Mark::Utf16Be) return ReadUtf16(buffer, size);
    if (headPos_ < headEnd_) {
        const std::size_t n = std::min(size, headEnd_ - headPos_);
        std::memcpy(buffer, head_ + headPos_, n);
        headPos_ += n;
        return n;
    }
    if (ended_) return 0;
    const std::size_t n = file_.Read(buffer, size);
    if (n == 0) {
        ended_ = true;
        return 0;
    }
    if (mark_ == Mark::None && !utf8ByName_) watch_.Feed(buffer, n);
    return n;
}

TextEncoding PlaylistText::Encoding() const {
    if (mark_ != Mark::None || utf8ByName_) return TextEncoding::Utf8;
    return watch_.IsUtf8Text() ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

std::size_t PlaylistText::ReadUtf16(unsigned char* buffer, std::size_t size) {
    while (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
        if (headPos_ < headEnd_) {  // a byte read with the mark
            const std::size_t n = headEnd_ - headPos_;
            headPos_ = headEnd_;
            Transcode(head_ + 2, n, ended_);
            continue;
        }
        if (ended_) return 0;
        raw_.resize(kRawBlock);
        const std::size_t n = file_.Read(raw_.data(), raw_.size());
        ended_ = n == 0;
        Transcode(raw_.data(), std::min(n, raw_.size()), ended_);
        if (ended_ && out_.empty()) return 0;
    }
    const std::size_t n = std::min(size, out_.size() - outPos_);
    std::memcpy(buffer, out_.data() + outPos_, n);
    outPos_ += n;
    return n;
}

void PlaylistText::Transcode(const unsigned char* data, std::size_t size, bool end) {
    const bool little = mark_ == Mark::Utf16Le;
    std::size_t i = 0;
    auto unitAt = [little](unsigned char first, unsigned char second) {
        return little ? static_cast<std::uint32_t>(first | second << 8)
                      : static_cast<std::uint32_t>(first << 8 | second);
    };
    auto take = [&](std::uint32_t unit) {
        if (highSurrogate_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                PutUtf8(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00), out_);
                highSurrogate_ = 0;
                return;
            }
            PutUtf8(kReplacementCharacter, out_);  // a high surrogate without its pair
            highSurrogate_ = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            PutUtf8(kReplacementCharacter, out_);  // a low surrogate on its own
        } else {
            PutUtf8(unit, out_);
        }
    };
    if (carriedByte_ >= 0 && size > 0) {
        take(unitAt(static_cast<unsigned char>(carriedByte_), data[0]));
        carriedByte_ = -1;
        i = 1;
    }
    for (; i + 2 <= size; i += 2)
        take(unitAt(data[i], data[i + 1]));
    if (i < size) carriedByte_ = data[i];
    if (end) {
        if (highSurrogate_ != 0) PutUtf8(kReplacementCharacter, out_);
        if (carriedByte_ >= 0) PutUtf8(kReplacementCharacter, out_);  // half a unit at the end
        highSurrogate_ = 0;
        carriedByte_ = -1;
    }
}

}  // namespace sonvista

#include "core/formats.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/text.h"

namespace sonvista {
namespace {

// The ASCII characters at the start of the text behind any byte-order mark, as many as it takes
// to tell the formats apart; a character that is not ASCII ends them.
std::string AsciiStart(std::string_view head) {
    constexpr std::size_t kEnough = 64;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    std::string out;
    if (head.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        for (std::size_t i = 2; i + 1 < head.size() && out.size() < kEnough; i += 2) {
            const unsigned low = little ? byte(i) : byte(i + 1);
            const unsigned high = little ? byte(i + 1) : byte(i);
            if (high != 0 || low >= 0x80) break;
            out.push_back(static_cast<char>(low));
        }
        return out;
    }
    std::size_t i =
        head.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF ? 3 : 0;
    for (; i < head.size() && out.size() < kEnough && byte(i) < 0x80; ++i)
        out.push_back(head[i]);
    return out;
}

}  // namespace

HeadKind KindOfHead(std::string_view head) {
    const std::string start = AsciiStart(head);
    const std::size_t first = start.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return HeadKind::M3u;
    const std::string_view text = std::string_view(start).substr(first);
    if (StartsWithIgnoringCase(text, "[playlist]")) return HeadKind::Pls;
    if (text.starts_with("<?wpl")) return HeadKind::Wpl;
    if (text.starts_with("<")) return HeadKind::MaybeXml;
    return HeadKind::M3u;
}

HeadSource::HeadSource(ByteSource& file, std::size_t headSize) : file_(file) {
    head_.resize(headSize);
    std::size_t got = 0;
    while (got < headSize) {
        const std::size_t n = file_.Read(head_.data() + got, headSize - got);
        if (n == 0) {
            ended_ = true;
            break;
        }
        got += std::min(n, headSize - got);
    }
    head_.resize(got);
}

std::size_t HeadSource::Read(unsigned char* buffer, std::size_t size) {
    if (size == 0) return 0;
    if (delivered_ < head_.size()) {
        const std::size_t n = std::min(size, head_.size() - delivered_);
        std::memcpy(buffer, head_.data() + delivered_, n);
        delivered_ += n;
        return n;
    }
    if (ended_) return 0;
    const std::size_t n = file_.Read(buffer, size);
    ended_ = n == 0;
    return n;
}

}  // namespace sonvista

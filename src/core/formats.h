// Which format a playlist is in, told by its first characters rather than its name: the same
// file reads the same from the dialog, the command line or a drop.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/scanner.h"

namespace sonvista {

// What a playlist's first characters that are not blank say, after any byte-order mark:
enum class HeadKind {
    M3u,       // anything below does not apply
    Pls,       // "[playlist]", in any case
    Wpl,       // "<?wpl": an XML playlist for sure
    MaybeXml,  // '<': an XML playlist if its root element says so (the platform's reader)
};
HeadKind KindOfHead(std::string_view head);

// A file whose first bytes are looked at before it is read: Head() holds up to `headSize` of
// them, and Read delivers them again, followed by the rest of the file.
class HeadSource final : public ByteSource {
  public:
    static constexpr std::size_t kDefaultHead = 64 * 1024;

    explicit HeadSource(ByteSource& file, std::size_t headSize = kDefaultHead);

    std::string_view Head() const noexcept {
        return {reinterpret_cast<const char*>(head_.data()), head_.size()};
    }
    std::size_t Read(unsigned char* buffer, std::size_t size) override;
    void Close() override { file_.Close(); }

  private:
    ByteSource& file_;
    std::vector<unsigned char> head_;
    std::size_t delivered_ = 0;
    bool ended_ = false;
};

}  // namespace sonvista

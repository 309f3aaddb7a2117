#include "core/pls.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"

namespace sonvista {
namespace {

// An entry's number as written, without leading zeros: numbers of any length compare by their
// length first, then digit by digit.
struct NumberLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

struct Entry {
    std::string file, title;
    bool hasFile = false, hasTitle = false;
};

class PlsLines {
  public:
    void Line(std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        std::string_view digits;
        bool file = false;
        if (KeyIs(key, "file", digits)) {
            file = true;
        } else if (!KeyIs(key, "title", digits)) {
            return;
        }
        const std::size_t nonZero = digits.find_first_not_of('0');
        if (nonZero == std::string_view::npos) return;  // N is 0: no entry
        Entry& entry = entries_[std::string(digits.substr(nonZero))];
        // The first of two lines with one key counts.
        if (file && !entry.hasFile) {
            entry.file.assign(value);
            entry.hasFile = true;
        } else if (!file && !entry.hasTitle) {
            entry.title.assign(value);
            entry.hasTitle = true;
        }
    }

    void Give(PlaylistState& state, const std::function<bool()>& entry) {
        for (auto& [number, e] : entries_) {
            if (!e.hasFile) continue;
            state.EntryLocation = std::move(e.file);
            state.EntryName = std::move(e.title);
            if (!entry()) return;
        }
    }

  private:
    // Whether `key` is `word` in any case followed by one or more digits, which it puts in
    // `digits`.
    static bool KeyIs(std::string_view key, std::string_view word, std::string_view& digits) {
        if (key.size() <= word.size() || !StartsWithIgnoringCase(key, word)) return false;
        digits = key.substr(word.size());
        return digits.find_first_not_of("0123456789") == std::string_view::npos;
    }

    std::map<std::string, Entry, NumberLess> entries_;
};

}  // namespace

void ScanPls(ByteSource& source, PlaylistState& state, const std::function<bool()>& entry) {
    PlsLines lines;
    std::vector<unsigned char> block(64 * 1024);
    std::string line;
    // A line ends at a CR or an LF; the empty line between a CR and its LF says nothing.
    for (std::size_t n; (n = source.Read(block.data(), block.size())) != 0;) {
        const char* at = reinterpret_cast<const char*>(block.data());
        const char* const end = at + std::min(n, block.size());
        while (at < end) {
            const char* stop = at;
            while (stop < end && *stop != '\r' && *stop != '\n')
                ++stop;
            line.append(at, stop);
            if (stop == end) break;
            lines.Line(line);
            line.clear();
            at = stop + 1;
        }
    }
    lines.Line(line);
    source.Close();
    lines.Give(state, entry);
}

}  // namespace sonvista

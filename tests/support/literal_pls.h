// The PLS rules read literally, one byte at a time: every CR and every LF ends a line; a line
// `FileN=...` or `TitleN=...` (the key in any case, N digits naming a number above 0) gives
// entry N its location or its name, the first such line of each counting; the entries with a
// location follow in order of N. Slow and plain on purpose; shared by the unit tests and the
// scanner's fuzz target.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "support/literal_playlist.h"

namespace sonvista::support {

inline std::vector<Row> LiteralPls(std::string_view bytes) {
    struct Numbered {
        std::string number;  // without leading zeros
        bool isFile;
        std::string value;
    };
    std::vector<Numbered> lines;
    std::string line;
    auto endLine = [&] {
        const std::size_t equals = line.find('=');
        std::string key = line.substr(0, equals == std::string::npos ? 0 : equals);
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const bool isFile : {true, false}) {
            const std::string word = isFile ? "file" : "title";
            if (equals == std::string::npos || key.size() <= word.size() ||
                key.compare(0, word.size(), word) != 0)
                continue;
            std::string number = key.substr(word.size());
            if (!std::all_of(number.begin(), number.end(),
                             [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            number.erase(0, number.find_first_not_of('0'));
            if (number.empty() || number.find_first_not_of('0') == std::string::npos) continue;
            lines.push_back({number, isFile, line.substr(equals + 1)});
        }
        line.clear();
    };
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            endLine();
        } else {
            line += c;
        }
    }
    endLine();

    // Numbers compare by value: a longer one (without leading zeros) is larger.
    auto less = [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    };
    std::vector<std::string> numbers;
    for (const Numbered& n : lines)
        if (n.isFile) numbers.push_back(n.number);
    std::sort(numbers.begin(), numbers.end(), less);
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<Row> rows;
    for (const std::string& number : numbers) {
        Row row;
        bool file = false, title = false;
        for (const Numbered& n : lines) {
            if (n.number != number) continue;
            if (n.isFile && !file) {
                row.location = n.value;
                file = true;
            } else if (!n.isFile && !title) {
                row.name = n.value;
                title = true;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace sonvista::support

// The playlist rules read literally: one byte per read, one step at a time, as the open command
// describes them. Slow and plain on purpose; the scanner must give the same rows and leave the
// same texts for any bytes. Shared by the unit tests and the fuzz targets.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace sonvista::support {

struct Row {
    std::string name;
    std::string location;
    bool operator==(const Row&) const = default;
};

struct Literal {
    std::string bytes;
    // A row whose location has no drive gets this one in front, as a playlist on that drive
    // gives it; empty to keep the rows as the scanner assembles them.
    std::string drive = "C:";

    std::size_t pos = 0;
    unsigned char c = 0;  // the byte read last
    std::string location, name;
    std::vector<Row> rows;

    // The rules run over `bytes`, with `drive` as above.
    static Literal Of(std::string bytes, std::string drive = "C:") {
        Literal literal;
        literal.bytes = std::move(bytes);
        literal.drive = std::move(drive);
        literal.Run();
        return literal;
    }

    void Emit() {
        const bool hasDrive = location.size() >= 2 && location[1] == ':';
        const bool share = location.size() >= 2 && (location[0] == '\\' || location[0] == '/') &&
                           (location[1] == '\\' || location[1] == '/');
        rows.push_back({name, hasDrive || share ? location : drive + location});
        location.clear();
        name.clear();
    }
    static bool IsBlank(const std::string& line) {
        for (const char ch : line)
            if (ch != ' ' && ch != '\t') return false;
        return true;
    }
    bool ReadNextChar() {  // true at end of file, after the flush
        if (pos < bytes.size()) {
            c = static_cast<unsigned char>(bytes[pos++]);
            return false;
        }
        if (location.size() > 3 && !IsBlank(location)) Emit();
        return true;
    }
    bool AtLineEnd() const { return c == '\r' || c == '\n'; }
    // Past the line end in `c`: a CR takes one LF right after it along. True at end of file.
    bool SkipLineEnd() {
        const bool cr = c == '\r';
        if (ReadNextChar()) return true;
        return cr && c == '\n' && ReadNextChar();
    }
    void Run() {
        if (ReadNextChar()) return;
        bool inName = false;
        for (;;) {
            if (c == '#') {
                while (!AtLineEnd()) {
                    if (ReadNextChar()) return;
                    if (AtLineEnd()) inName = false;
                    if (inName) name += static_cast<char>(c);
                    if (c == ',') inName = true;
                }
                inName = false;
                if (SkipLineEnd()) return;
                continue;
            }
            while (!AtLineEnd()) {
                location += static_cast<char>(c);
                if (ReadNextChar()) return;
            }
            // A line of spaces and tabs alone is no entry; the name waits for the next.
            const bool blank = IsBlank(location);
            if (blank) location.clear();
            if (SkipLineEnd()) return;
            if (!blank) Emit();
        }
    }
};

}  // namespace sonvista::support

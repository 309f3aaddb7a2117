// The playlist rules read literally: one byte per read, one step at a time, as the open command
// describes them. Slow and plain on purpose; the scanner must give the same rows and leave the
// same texts for any bytes. Shared by the unit tests and the fuzz targets.
#pragma once

#include <cstddef>
#include <string>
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

    void Emit() {
        const bool hasDrive = location.size() >= 2 && location[1] == ':';
        rows.push_back({name, hasDrive ? location : drive + location});
        location.clear();
        name.clear();
    }
    bool ReadNextChar() {  // true at end of file, after the flush
        if (pos < bytes.size()) {
            c = static_cast<unsigned char>(bytes[pos++]);
            return false;
        }
        if (location.size() > 3) Emit();
        return true;
    }
    void Run() {
        if (ReadNextChar()) return;
        bool inName = false;
        for (;;) {
            while (c == '#') {
                while (c != '\r') {
                    if (ReadNextChar()) return;
                    if (c == '\r') inName = false;
                    if (inName) name += static_cast<char>(c);
                    if (c == ',') inName = true;
                }
                inName = false;
                if (ReadNextChar()) return;
                if (c == '\n' && ReadNextChar()) return;
            }
            while (c != '\r') {
                location += static_cast<char>(c);
                if (ReadNextChar()) return;
            }
            if (ReadNextChar()) return;
            if (c == '\n' && ReadNextChar()) return;
            Emit();
        }
    }
};

}  // namespace sonvista::support

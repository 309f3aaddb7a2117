// What the fuzz targets share: a failed check reports itself and aborts, so libFuzzer keeps
// the input that broke it; and the rule that keeps a local playlist on this machine.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sonvista::fuzz {

inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

// Whether the system reaches nothing but this machine through `text`: it does not start with
// two separators (either slash), or it is a drive's long form (`\\?\C:`). Written out here
// on its own, apart from the program's reading of paths.
inline bool StaysOnThisMachine(std::u16string_view text) {
    auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (text.size() < 2 || !separator(text[0]) || !separator(text[1])) return true;
    const char16_t letter = text.size() >= 6 ? static_cast<char16_t>(text[4] | 0x20) : 0;
    return letter >= u'a' && letter <= u'z' && text[2] == u'?' && separator(text[3]) &&
           text[5] == u':';
}

}  // namespace sonvista::fuzz

// The scanner's table of cases: a playlist's bytes and the rows it lists (on drive "C:"). Run by
// the unit tests; fuzz/corpus/make-seeds writes each case as a seed for the scanner's fuzzing.
#pragma once

#include <string>
#include <vector>

#include "support/literal_playlist.h"

namespace sonvista::support {

struct ScanCase {
    const char* label;
    std::string bytes;
    std::vector<Row> rows;
};

inline const ScanCase kScanCases[] = {
    {"empty_file", "", {}},
    {"header_only", "#EXTM3U\r\n", {}},
    {"two_entries_second_by_flush",
     "#EXTINF:1,One\r\nC:\\a.mp3\r\n#EXTINF:2,Two\r\nC:\\b.mp3\r\n",
     {{"One", "C:\\a.mp3"}, {"Two", "C:\\b.mp3"}}},
    {"last_line_without_line_end",
     "C:\\a.mp3\r\nC:\\b.mp3",
     {{"", "C:\\a.mp3"}, {"", "C:\\b.mp3"}}},
    {"short_last_line_dropped", "C:\\a.mp3\r\nabc\r\n", {{"", "C:\\a.mp3"}}},
    {"short_last_line_no_crlf_dropped", "C:\\a.mp3\r\nabc", {{"", "C:\\a.mp3"}}},
    {"four_chars_listed_at_end", "abcd", {{"", "C:abcd"}}},
    {"short_line_listed_when_a_byte_follows", "abc\r\nx", {{"", "C:abc"}}},
    {"short_line_listed_before_final_empty_line", "abc\r\n\r\n", {{"", "C:abc"}}},
    {"short_line_with_lone_cr_then_byte", "abc\rx", {{"", "C:abc"}}},
    // A line of nothing, or of spaces and tabs, is no entry: the name waits for the next.
    {"blank_lines_keep_the_pending_name",
     "#EXTINF:1,Gap\r\n\r\n \t\n\rC:\\b.mp3\r\n",
     {{"Gap", "C:\\b.mp3"}}},
    {"blank_last_line_is_no_entry", "C:\\a.mp3\n    \t ", {{"", "C:\\a.mp3"}}},
    // A UTF-8 byte-order mark is not part of the first line, a comment line as usual.
    {"utf8_bom_is_not_part_of_the_first_line",
     "\xEF\xBB\xBF#EXTM3U\r\nC:\\a.mp3\r\n",
     {{"", "C:\\a.mp3"}}},
    {"header_text_after_comma_prefixes_first_name",
     "#EXTM3U x=1,y\r\n#EXTINF:3,Song\r\nC:\\a.mp3\r\n",
     {{"ySong", "C:\\a.mp3"}}},
    {"later_commas_belong_to_name",
     "#EXTINF:215,Artist, Title\r\nC:\\a.mp3\r\n",
     {{"Artist, Title", "C:\\a.mp3"}}},
    {"comment_without_comma_adds_nothing", "#EXTINF:215\r\nC:\\a.mp3\r\n", {{"", "C:\\a.mp3"}}},
    {"names_concatenate", "#A,x\r\n#B,y\r\nC:\\a.mp3\r\n", {{"xy", "C:\\a.mp3"}}},
    {"hash_itself_is_never_a_comma", "#,x\r\nC:\\a.mp3\r\n", {{"x", "C:\\a.mp3"}}},
    // A line ends at CR LF, at a CR alone or at an LF alone.
    {"lf_line_ends",
     "#EXTM3U\n#EXTINF:1,a\nC:\\a.mp3\n#EXTINF:2,b\nC:\\b.mp3\n",
     {{"a", "C:\\a.mp3"}, {"b", "C:\\b.mp3"}}},
    {"mixed_line_ends",
     "#A,x\rC:\\a.mp3\nC:\\b.mp3\r\n#B,y\nC:\\c.mp3\r",
     {{"x", "C:\\a.mp3"}, {"", "C:\\b.mp3"}, {"y", "C:\\c.mp3"}}},
    {"lf_after_cr_belongs_to_it",
     "C:\\a.mp3\r\n\nC:\\b.mp3\r\n",
     {{"", "C:\\a.mp3"}, {"", "C:\\b.mp3"}}},
    {"short_last_line_after_lf_dropped", "C:\\a.mp3\nabc\n", {{"", "C:\\a.mp3"}}},
    {"short_last_line_after_cr_dropped", "C:\\a.mp3\rabc\r", {{"", "C:\\a.mp3"}}},
    {"short_line_after_lf_listed_when_a_byte_follows", "abc\nx", {{"", "C:abc"}}},
    {"four_chars_after_lf_listed_at_end", "C:\\a.mp3\nabcd\n", {{"", "C:\\a.mp3"}, {"", "C:abcd"}}},
    {"bytes_as_they_are",
     std::string("  C:\\A B.MP3 \t\0\xFF\r\n", 18) + "x",
     {{"", "C:" + std::string("  C:\\A B.MP3 \t\0\xFF", 16)}}},
    {"comment_cut_off_by_end_of_file", "C:\\a.mp3\r\n#EXTINF:1,Tail", {{"", "C:\\a.mp3"}}},
    // A share's path gets no drive in front.
    {"drive_only_when_second_char_is_colon",
     "x:\r\n\\\\srv\\s\\a.mp3\r\n//srv/s/b.mp3\r\n.\r\n",
     {{"", "x:"}, {"", "\\\\srv\\s\\a.mp3"}, {"", "//srv/s/b.mp3"}}},
};

}  // namespace sonvista::support

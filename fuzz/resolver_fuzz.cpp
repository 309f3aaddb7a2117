// Any playlist path and any locations, looked up one after another by the rules as
// support/one_by_one.h writes them out, in one type-icon cache with a fake existence test and a
// fake shell, and checked against the program's own location functions. Each location is
// completed by the rule of its form (a stream left alone, a `file:` URI made the path it names, the
// playlist's drive in front where the path has none); the system is asked about nothing but what
// that names and, for a path with percent escapes that names no file, its decoded form; a playlist
// that is not on the network never makes it ask about another machine's path, and no playlist about
// a device. The image index is always kNotAskedImage (nothing asked), 0 (a missing file) or a
// cached slot, image k is always the icon of slot k's type, and one type always gets one index.
// The location functions keep their promises on each location, read as Latin-1, as UTF-8 and
// as any UTF-16 units.
//
// The lookups one after another read the bytes as Latin-1, one character each, as the store
// reads ANSI text until it is given the system's code page.
//
// Input (fuzz/records.h): the first record's flags bit 0: the playlist lies on another machine
// (what FileChecker::OnNetwork answers). A location's flags bit 0: the text the lookup asks
// about first exists; bit 1: the second text it asks about, the percent-decoded one, exists;
// bits 2 to 7: what the shell adds to the icon index it is handed. (The same input as the lines
// of a playlist through the whole load is the load target's.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/paths.h"
#include "core/text.h"
#include "core/type_icons.h"
#include "fuzz_check.h"
#include "records.h"
#include "support/fakes.h"
#include "support/latin1.h"
#include "support/one_by_one.h"

namespace sonvista {
namespace {

using fuzz::Check;
using fuzz::CheckAsked;
using fuzz::StaysOnThisMachine;
using support::Widen;
using support::rules::IsLetter;
using support::rules::TwoSeparatorsInFront;

// Whether the system may be asked about `text` at all, from a playlist on another machine or
// not.
bool MayBeAsked(std::u16string_view text, bool onNetwork) {
    return KindOf(text) != PathKind::Device && (onNetwork || StaysOnThisMachine(text));
}

bool IsValidUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) return false;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

// The bytes as UTF-16 units, low byte first: any units at all, lone surrogates included.
void Units(std::string_view bytes, std::u16string& out) {
    out.clear();
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
}

// Whether the path a `file:` URI names gets the playlist's drive: it has neither a drive (a
// letter and ':') nor two separators in front.
bool UriPathWantsDrive(std::u16string_view path) {
    const bool drive = path.size() >= 2 && IsLetter(path[0]) && path[1] == u':';
    return !drive && !TwoSeparatorsInFront(path);
}

std::u16string PathOfUri(std::u16string uri) {
    FileUriToPath(uri);
    return uri;
}

// Texts kept from one location to the next, so that their memory serves again: most of a
// location's checks would otherwise be spent allocating.
struct Scratch {
    std::u16string latin1, utf8, units, path, decoded, tail, fromOn;
};

// The location functions on any text: they end, a `file:` URI's path and a decoded text are
// never longer than what they came from, a path holds no '/', and valid UTF-16 stays valid.
void CheckLocationFunctions(const std::u16string& text, Scratch& s) {
    const bool valid = IsValidUtf16(text);
    (void)KindOf(text);
    if (support::rules::IsFileUri(text)) {
        s.path.assign(text);
        FileUriToPath(s.path);
        Check(s.path.size() <= text.size(), "a file: URI's path is longer than the URI");
        Check(s.path.find(u'/') == std::u16string::npos, "a file: URI's path keeps a '/'");
        Check(!valid || IsValidUtf16(s.path), "a file: URI's path is invalid UTF-16");
    }
    s.decoded.assign(text);
    PercentDecode(s.decoded);
    Check(s.decoded.size() <= text.size(), "decoding made the text longer");
    Check(support::rules::HasEscape(text) || s.decoded == text,
          "a text without escapes changed decoded");
    Check(!valid || IsValidUtf16(s.decoded), "decoding made valid UTF-16 invalid");
    // Decoding from a unit on leaves what is before it and decodes the rest alone.
    const std::size_t from = std::min<std::size_t>(text.size(), 2);
    s.tail.assign(text, from);
    PercentDecode(s.tail);
    s.fromOn.assign(text);
    PercentDecode(s.fromOn, from);
    Check(s.fromOn.size() == from + s.tail.size() &&
              s.fromOn.compare(0, from, text, 0, from) == 0 &&
              s.fromOn.compare(from, std::u16string::npos, s.tail) == 0,
          "decoding from a unit on touched what is before");
}

// What one location's bytes say read in each way: the form and the escapes are decided on
// ASCII alone, so any reading gives the same, as does the drive rule of a URI's bytes.
void CheckReadings(std::string_view bytes) {
    static Scratch s;
    s.latin1.clear();  // as Widen reads them
    for (const char c : bytes)
        s.latin1 += static_cast<char16_t>(static_cast<unsigned char>(c));
    DecodeUtf8(bytes, s.utf8);
    Units(bytes, s.units);
    CheckLocationFunctions(s.latin1, s);
    CheckLocationFunctions(s.utf8, s);
    CheckLocationFunctions(s.units, s);
    const std::u16string& latin1 = s.latin1;
    const std::u16string& utf8 = s.utf8;

    const LocationForm form = FormOf(bytes);
    Check(support::rules::IsFileUri(latin1) == (form == LocationForm::FileUri) &&
              support::rules::IsStream(latin1) == (form == LocationForm::Stream),
          "the form differs from what the characters say");
    Check(support::rules::HasEscape(latin1) == HasPercentEscape(bytes),
          "escapes seen otherwise in bytes");
    if (form == LocationForm::FileUri) {
        const bool wantsDrive = FileUriNeedsDrive(bytes);
        Check(UriPathWantsDrive(PathOfUri(latin1)) == wantsDrive &&
                  UriPathWantsDrive(PathOfUri(utf8)) == wantsDrive,
              "whether a file: URI gets the drive depends on the encoding");
    }
}

// One lookup's existence test: every question noted, the first answered by flags bit 0, the
// second by bit 1.
class Probe final : public FileChecker {
  public:
    bool Exists(const std::u16string& location) override {
        CheckAsked(location, onNetwork);
        asked.push_back(location);
        return (flags >> (asked.size() - 1) & 1) != 0;
    }
    bool OnNetwork(const std::u16string& path) override {
        Check(path == playlistPath, "OnNetwork asked about another path than the playlist's");
        return onNetwork;
    }
    unsigned flags = 0;
    std::vector<std::u16string> asked;
    std::u16string playlistPath;
    bool onNetwork = false;
};

}  // namespace
}  // namespace sonvista

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonvista;
    using fuzz::Check;
    using fuzz::FlagsOf;
    using fuzz::TextOf;
    fuzz::Records records(data, size);
    const std::string playlistRecord = records.Next();
    const bool onNetwork = (FlagsOf(playlistRecord) & 1) != 0;
    const std::string playlistPath = TextOf(playlistRecord);
    const std::u16string widePath = Widen(playlistPath);
    // The playlist's first two characters (a path shorter than that gives what it has; the
    // open dialog never returns one).
    const std::u16string drive = Widen(playlistPath.substr(0, 2));

    TypeIconCache cache;
    Probe probe;
    probe.playlistPath = widePath;
    probe.onNetwork = onNetwork;
    // The small image list after its placeholder: each new type appends the icon of the file it
    // was met with. The shell adds what the record says to the index it is handed.
    support::Shell images;
    std::uint16_t left = 0;  // the icon index the shell left last
    std::unordered_map<std::u16string, int>
        slotOf;  // every type met in an existing file, and its index
    std::vector<std::u16string> typeOf{u""};
    while (!records.Done()) {
        const std::string record = records.Next();
        const unsigned flags = FlagsOf(record);
        const std::string given = TextOf(record);
        CheckReadings(given);
        probe.flags = flags;
        probe.asked.clear();
        images.step = flags >> 2;
        const int count = cache.ExtCount();

        const std::u16string written = Widen(given);
        std::u16string location = written;
        const int image = support::LookUp(cache, location, widePath, probe, images);
        const std::vector<std::u16string>& asked = probe.asked;
        Check(image >= kNotAskedImage && image <= cache.ExtCount(),
              "image index is no cached slot");
        Check(images.calls.size() == static_cast<std::size_t>(cache.ExtCount()),
              "image list does not hold one image per slot");
        for (std::size_t k = static_cast<std::size_t>(count); k < images.calls.size(); ++k) {
            Check(images.calls[k].index == left, "the icon index is not what the last lookup left");
            left = static_cast<std::uint16_t>(left + images.step);
        }

        const LocationForm form = FormOf(given);
        if (form == LocationForm::Stream) {
            Check(image == kNotAskedImage && asked.empty() && location == written,
                  "a stream was asked about, or changed");
            continue;
        }
        // What the location names: a URI's path, with the playlist's drive in front where it
        // has no drive (its second character is not ':') and no server.
        std::u16string named = written;
        bool prefixed = !(given.size() >= 2 && given[1] == ':') && !TwoSeparatorsInFront(written);
        if (form == LocationForm::FileUri) {
            FileUriToPath(named);
            prefixed = UriPathWantsDrive(named);
        }
        if (prefixed) named.insert(0, drive);
        const std::size_t prefix = prefixed ? drive.size() : 0;

        Check(asked.empty() == !MayBeAsked(named, onNetwork),
              "not asked about what may be asked, or asked about what may not");
        if (asked.empty()) {
            Check(image == kNotAskedImage && location == named,
                  "a location not asked about is not listed as it names");
            continue;
        }
        Check(asked[0] == named, "the first question is not the location as named, completed");
        std::u16string decoded = named;
        PercentDecode(decoded, prefix);
        const bool secondWanted = (flags & 1) == 0 && form == LocationForm::Path &&
                                  HasPercentEscape(given) && MayBeAsked(decoded, onNetwork);
        Check(asked.size() == (secondWanted ? 2u : 1u), "the decoded form asked otherwise");
        if (secondWanted)
            Check(asked[1] == decoded && decoded.size() < named.size(),
                  "the second question is not the location decoded");
        const bool found = (flags >> (asked.size() - 1) & 1) != 0;
        if (!found) {
            Check(image == 0 && cache.ExtCount() == count && location == named,
                  "a missing file is cached, or listed otherwise than as named");
            continue;
        }
        Check(image > 0 && location == asked.back(), "a file found is not listed as found");
        const std::u16string type(
            support::rules::Extension(std::u16string_view(location).substr(prefix)));
        const auto known = slotOf.find(type);
        if (known != slotOf.end()) {
            Check(image == known->second, "one type, two image indexes");
            Check(cache.ExtCount() == count, "a known type is cached again");
        } else {
            Check(image == count + 1 && cache.ExtCount() == count + 1, "new type not appended");
            Check(images.calls.back().location == location, "new image not from the file just met");
            slotOf.emplace(type, image);
            typeOf.push_back(type);
        }
    }
    // Slot k holds the type of image k.
    for (int k = 1; k <= cache.ExtCount(); ++k)
        Check(cache.Slot(k) == typeOf[static_cast<std::size_t>(k)], "slot k is not image k's type");
    Check(cache.TypeIconIndex == left, "the icon index the shell left is not kept");
    return 0;
}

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
// Then the same locations as the lines of a playlist, through the whole load, over a file
// system of the texts that lookups of its rows ask about: its existence tests answered in an
// order drawn from the input, folders reported missing where no file in them exists. The rows,
// their locations and images and the shell's calls must be those of the lookups one after
// another, with the texts decoded in the encoding the load chose, and the load asks about no
// text such lookups do not (those of the rows read as UTF-8 while the encoding is open
// included). Its folders are listed too, now and then refusing: the answers the load takes from
// the listings must be the tests' own. (A playlist that starts with a byte-order mark is the text
// target's business.)
//
// The lookups one after another read the bytes as Latin-1, one character each, as the store
// reads ANSI text until it is given the system's code page.
//
// Input: records separated by CR (a location never holds one: a CR ends its line). The first
// record is a flags byte and then the playlist's path; flags bit 0: the playlist lies on
// another machine (what FileChecker::OnNetwork answers). Each later record is a flags byte and
// then a location. Flags bit 0: the text the lookup asks about first exists; bit 1: the second
// text it asks about, the percent-decoded one, exists; bits 2 to 7: what the shell adds to the
// icon index it is handed.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/paths.h"
#include "core/playlist.h"
#include "core/store.h"
#include "core/text.h"
#include "fuzz_check.h"
#include "support/fakes.h"
#include "support/latin1.h"
#include "support/literal_playlist.h"
#include "support/memory_source.h"
#include "support/one_by_one.h"

namespace sonvista {
namespace {

using fuzz::Check;
using fuzz::StaysOnThisMachine;
using support::Widen;
using support::rules::IsLetter;
using support::rules::TwoSeparatorsInFront;

// Whether the system may be asked about `text` at all, from a playlist on another machine or
// not.
bool MayBeAsked(std::u16string_view text, bool onNetwork) {
    return KindOf(text) != PathKind::Device && (onNetwork || StaysOnThisMachine(text));
}

// Every question the load or a lookup asks must keep to that.
void CheckAsked(std::u16string_view text, bool onNetwork) {
    Check(onNetwork || StaysOnThisMachine(text),
          "a playlist not on the network made the system reach another machine");
    Check(KindOf(text) != PathKind::Device, "the system was asked about a device");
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
std::u16string Units(std::string_view bytes) {
    std::u16string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    return out;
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

// The location functions on any text: they end, a `file:` URI's path and a decoded text are
// never longer than what they came from, a path holds no '/', and valid UTF-16 stays valid.
void CheckLocationFunctions(const std::u16string& text) {
    const bool valid = IsValidUtf16(text);
    (void)KindOf(text);
    if (support::rules::IsFileUri(text)) {
        const std::u16string path = PathOfUri(text);
        Check(path.size() <= text.size(), "a file: URI's path is longer than the URI");
        Check(path.find(u'/') == std::u16string::npos, "a file: URI's path keeps a '/'");
        Check(!valid || IsValidUtf16(path), "a file: URI's path is invalid UTF-16");
    }
    std::u16string decoded = text;
    PercentDecode(decoded);
    Check(decoded.size() <= text.size(), "decoding made the text longer");
    Check(support::rules::HasEscape(text) || decoded == text,
          "a text without escapes changed decoded");
    Check(!valid || IsValidUtf16(decoded), "decoding made valid UTF-16 invalid");
    // Decoding from a unit on leaves what is before it and decodes the rest alone.
    const std::size_t from = std::min<std::size_t>(text.size(), 2);
    std::u16string tail = text.substr(from);
    PercentDecode(tail);
    std::u16string fromOn = text;
    PercentDecode(fromOn, from);
    Check(fromOn == text.substr(0, from) + tail, "decoding from a unit on touched what is before");
}

// What one location's bytes say read in each way: the form and the escapes are decided on
// ASCII alone, so any reading gives the same, as does the drive rule of a URI's bytes.
void CheckReadings(std::string_view bytes) {
    const std::u16string latin1 = Widen(bytes);
    std::u16string utf8;
    DecodeUtf8(bytes, utf8);
    CheckLocationFunctions(latin1);
    CheckLocationFunctions(utf8);
    CheckLocationFunctions(Units(bytes));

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

// A file system of the texts the lookups one after another ask about. It is built by such
// lookups, each given its record's flags: a text met for the first time exists as bit 0 says
// for a lookup's first question, bit 1 for its second; a text met again answers as before.
// Once built it answers from what it holds and notes every question: those of the lookups of
// the rows as a file still open to UTF-8 reads them apart, the others with the rest. A folder
// is reported missing when no existing file is in it, and the input's hash says so.
class Files final : public FileChecker {
  public:
    enum class Mode { Build, AsUtf8, Serve };
    bool Exists(const std::u16string& location) override {
        CheckAsked(location, onNetwork);
        if (mode == Mode::Build)
            return known.emplace(location, (flags >> questions++ & 1) != 0).first->second;
        (mode == Mode::AsUtf8 ? asUtf8 : asked).insert(location);
        const auto found = known.find(location);
        return found != known.end() && found->second;
    }
    bool FolderMissing(const std::u16string& folder) override {
        Check(!folder.empty() && FolderOf(folder) == folder, "asked about no folder");
        return (std::hash<std::u16string>{}(folder) ^ salt) % 3 != 0 && !full.count(folder);
    }
    bool OnNetwork(const std::u16string&) override { return onNetwork; }
    // A folder's known files as written, unless the input's hash says it holds too many or
    // cannot be listed. A folder with a location whose text goes on after a NUL is not listed:
    // the system would see two such texts as one file, where this file system tells them apart.
    std::chrono::microseconds ListingPaysAfter() const override {
        return std::chrono::microseconds(0);
    }
    std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder, std::size_t room,
                                              bool& tooMany) override {
        Check(!folder.empty() && FolderOf(folder) == folder, "listed no folder");
        const std::size_t hash = std::hash<std::u16string>{}(folder) ^ salt;
        tooMany = hash % 5 == 0;
        if (tooMany || hash % 7 == 0 || FolderMissing(folder)) return nullptr;
        auto listing = std::make_unique<FolderListing>(std::u16string::npos);
        for (const auto& [location, exists] : known) {
            if (FolderOf(location) != folder) continue;
            if (UpToNul(location).size() != location.size()) return nullptr;
            if (listing->Size() == room) {
                tooMany = true;
                return nullptr;
            }
            listing->Add(location.substr(folder.size()), exists);
        }
        return listing;
    }
    Mode mode = Mode::Build;
    unsigned flags = 0, questions = 0;  // while it is built: the lookup's
    std::unordered_map<std::u16string, bool> known;
    std::unordered_set<std::u16string> full;  // the folders of existing files
    std::unordered_set<std::u16string> asUtf8, asked;
    std::size_t salt = 0;
    bool onNetwork = false;
};

// Tests the rows in an order drawn from `seed`: some as soon as they are published, as one
// batch (every third publish), the rest one by one once all are, in a rotation, every other
// row first, reversed or not, so answers come far from file order.
class Shuffled final : public CheckRunner {
  public:
    explicit Shuffled(std::size_t seed) : seed_(seed) {}
    void Run(const std::function<void(RowFeed&)>& produce, const Test& test) override {
        struct Recorded final : RowFeed {
            Recorded(std::size_t s, const Test& t) : seed(s), test(t) {}
            void Publish(std::size_t c) override {
                Check(c >= count, "a published count went down");
                if (++publishes % 3 == seed % 3 && c > count) Test(count, c);
                count = c;
            }
            void Test(std::size_t first, std::size_t last) {
                if (done.size() < last) done.resize(last);
                for (std::size_t row = first; row < last; ++row) {
                    Check(!done[row], "a row tested twice");
                    done[row] = true;
                }
                test(first, last);
            }
            std::size_t seed;
            const CheckRunner::Test& test;
            std::size_t count = 0, publishes = 0;
            std::vector<bool> done;
        } feed(seed_, test);
        produce(feed);
        const std::size_t count = feed.count;
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < count; ++i)
            order.push_back((i + seed_) % count);
        std::stable_partition(order.begin(), order.end(),
                              [&](std::size_t row) { return row % 2 == (seed_ >> 8) % 2; });
        if (seed_ & 1) std::reverse(order.begin(), order.end());
        feed.done.resize(count);
        for (const std::size_t row : order)
            if (!feed.done[row]) feed.Test(row, row + 1);
    }

  private:
    std::size_t seed_;
};

unsigned FlagsOf(const std::string& record) {
    return record.empty() ? 0u : static_cast<unsigned char>(record[0]);
}

std::string TextOf(const std::string& record) {
    return record.empty() ? record : record.substr(1);
}

}  // namespace
}  // namespace sonvista

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sonvista;
    using fuzz::Check;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto next = [&input] {
        const std::size_t cr = input.find('\r');
        const std::string_view record = input.substr(0, cr);
        input = cr == std::string_view::npos ? std::string_view() : input.substr(cr + 1);
        return std::string(record);
    };
    const std::string playlistRecord = next();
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
    while (!input.empty()) {
        const std::string record = next();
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

    // The whole load over the same locations, one per line, in the encoding the file's text
    // gets.
    input = std::string_view(reinterpret_cast<const char*>(data), size);
    next();
    std::string playlist;
    // A location's bytes: the flags of the first record that holds it as a line (an LF in a
    // record ends a line too).
    std::unordered_map<std::string, unsigned> flagsOf;
    while (!input.empty()) {
        const std::string record = next();
        const std::string lines = TextOf(record);
        for (std::size_t at = 0, lf; at <= lines.size(); at = lf + 1) {
            lf = std::min(lines.size(), lines.find('\n', at));
            flagsOf.emplace(lines.substr(at, lf - at), FlagsOf(record));
        }
        playlist += lines + "\r\n";
    }
    support::MemorySource file(playlist);
    const support::ScannedText text =
        support::TextForScanner(file, NamesUtf8Playlist(std::string_view(playlistPath)));
    // Only a byte-order mark makes the text the scanner gets another than the file's.
    if (text.bytes != playlist) return 0;
    const support::Literal literal = support::Literal::Of(playlist, "");

    // The files: what the lookups one after another ask about, each existing as the flags of
    // its row's record say. While the file's encoding is open the load may test a row as it
    // reads in UTF-8: what such lookups ask is noted too.
    Files files;
    files.onNetwork = onNetwork;
    auto lookUpEach = [&](Files::Mode mode, TextEncoding encoding) {
        files.mode = mode;
        TypeIconCache apart;
        support::Shell icons;
        for (const support::Row& row : literal.rows) {
            const auto known = flagsOf.find(row.location);
            files.flags = known == flagsOf.end() ? 0 : known->second;
            files.questions = 0;
            std::u16string location = support::Decoded(row.location, encoding);
            support::LookUp(apart, location, widePath, files, icons);
        }
    };
    lookUpEach(Files::Mode::Build, text.encoding);
    if (text.encoding != TextEncoding::Utf8) lookUpEach(Files::Mode::AsUtf8, TextEncoding::Utf8);
    files.mode = Files::Mode::Serve;
    for (const auto& [location, exists] : files.known)
        if (exists) files.full.insert(std::u16string(FolderOf(location)));
    files.salt =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));

    // The shell: each new type's file and the index it was handed are noted, and it adds 3.
    TypeIconCache oneByOne;
    support::Shell shellOneByOne(3);
    const support::Listing expected =
        support::ListOneByOne(text, widePath, files, shellOneByOne, oneByOne);

    TypeIconCache piped;
    support::Shell shellPiped(3);
    PlaylistState state;
    PlaylistStore store;
    Shuffled runner(files.salt);
    support::MemorySource source(playlist);
    Check(LoadPlaylist(source, widePath, state, piped, store, files, shellPiped, runner) ==
              LoadResult::Done,
          "the load stopped");
    Check(store.Encoding() == text.encoding, "another encoding");
    Check(store.Count() == expected.rows.size(), "another number of rows");
    std::u16string location;
    for (std::size_t i = 0; i < store.Count() && i < expected.rows.size(); ++i) {
        store.LocationText(i, location);
        Check(store.Name(i) == expected.rows[i].name, "a row's name differs");
        Check(location == expected.locations[i], "a row's location differs");
        Check(store.Image(i) == expected.images[i], "a row's image differs");
    }
    Check(shellPiped.calls == shellOneByOne.calls, "the shell was asked otherwise");
    for (const std::u16string& question : files.asked)
        Check(files.known.count(question) || files.asUtf8.count(question),
              "the load asked about a text no lookup of its rows asks about");
    Check(piped.TypeIconIndex == oneByOne.TypeIconIndex, "another icon index left");
    return 0;
}

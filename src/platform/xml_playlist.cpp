#include "platform/xml_playlist.h"

#include <windows.h>
#include <objbase.h>
#include <xmllite.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/pls.h"
#include "platform/com_object.h"
#include "platform/handles.h"

namespace sonvista::win {

bool CreateFromXmlLite(const char* entry, REFIID iid, void** object, OwnedModule& module) {
    *object = nullptr;
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring dll = std::wstring(folder, length) + L"\\xmllite.dll";
    module.reset(LoadLibraryW(dll.c_str()));
    if (!module) return false;
    using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    const auto create =
        reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(module.get(), entry)));
    return create && SUCCEEDED(create(iid, object, nullptr)) && *object;
}

namespace {

// The bytes of a ByteSource as the stream XmlLite reads. Each read is filled as far as the
// source goes, so a short read means the end of the file.
//
// A text in an encoding where a CR is the byte 0D (UTF-8 and every code page, not UTF-16) has
// its line ends made LF on the way, as an XML reader makes them anyway: Wine's XmlLite (8.0)
// stops as damaged, a megabyte or so into a file whose lines end in CR LF.
class SourceStream final : public SequentialStream {
  public:
    explicit SourceStream(ByteSource& source) : source_(source) {}

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        ULONG got = 0;
        auto* bytes = static_cast<unsigned char*>(buffer);
        while (got < size) {
            const std::size_t n = source_.Read(bytes + got, size - got);
            if (n == 0) break;
            got += static_cast<ULONG>(LineEndsMadeLf(bytes + got, n));
        }
        if (read) *read = got;
        return got == size ? S_OK : S_FALSE;
    }

  private:
    ~SourceStream() override = default;

    // Makes each CR LF and each lone CR of the `n` bytes at `at` an LF, in place; returns how
    // many bytes are left. The first bytes of the text decide whether it is UTF-16.
    std::size_t LineEndsMadeLf(unsigned char* at, std::size_t n) {
        if (!decided_) {
            decided_ = true;
            const bool utf16 = (n >= 2 && ((at[0] == 0xFF && at[1] == 0xFE) ||
                                           (at[0] == 0xFE && at[1] == 0xFF))) ||
                               std::memchr(at, 0, std::min<std::size_t>(n, 4)) != nullptr;
            bytewise_ = !utf16;
        }
        if (!bytewise_) return n;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = at[i];
            if (c == '\n' && afterCr_) {
                afterCr_ = false;
                continue;
            }
            afterCr_ = c == '\r';
            at[kept++] = afterCr_ ? static_cast<unsigned char>('\n') : c;
        }
        return kept;
    }

    ByteSource& source_;
    bool decided_ = false;
    bool bytewise_ = false;  // line ends are single bytes: not UTF-16
    bool afterCr_ = false;   // the last byte read was a CR
};

// Bytes in memory as a ByteSource.
class BytesSource final : public ByteSource {
  public:
    explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size());
        std::memcpy(buffer, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return n;
    }
    void Close() override {}

  private:
    std::string_view bytes_;
};

// XmlLite from the system's folder, with a reader set up for playlists: no DTD, a bounded
// depth, reading `source`. Empty when any of it fails.
struct XmlReading {
    OwnedModule module;
    OwnedCom<IXmlReader> reader;
};

XmlReading StartReading(ByteSource& source) {
    XmlReading reading;
    IXmlReader* created = nullptr;
    if (!CreateFromXmlLite("CreateXmlReader", __uuidof(IXmlReader),
                           reinterpret_cast<void**>(&created), reading.module))
        return reading;
    OwnedCom<IXmlReader> reader(created);
    const OwnedCom<IStream> stream(new SourceStream(source));
    if (FAILED(
            reader.get()->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
        FAILED(reader.get()->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxXmlDepth)) ||
        FAILED(reader.get()->SetInput(stream.get())))
        return reading;
    reading.reader = std::move(reader);
    return reading;
}

constexpr std::wstring_view kXspfNamespace = L"http://xspf.org/ns/0/";

std::wstring_view LocalName(IXmlReader& reader) {
    const wchar_t* name = nullptr;
    UINT length = 0;
    if (FAILED(reader.GetLocalName(&name, &length)) || !name) return {};
    return {name, length};
}

std::wstring_view NamespaceOf(IXmlReader& reader) {
    const wchar_t* uri = nullptr;
    UINT length = 0;
    if (FAILED(reader.GetNamespaceUri(&uri, &length)) || !uri) return {};
    return {uri, length};
}

// The value of the node the reader is on (a text, an attribute), appended to `out`.
void AppendValue(IXmlReader& reader, std::u16string& out) {
    const wchar_t* value = nullptr;
    UINT length = 0;
    if (SUCCEEDED(reader.GetValue(&value, &length)) && value)
        out.append(reinterpret_cast<const char16_t*>(value), length);
}

// The value of the element's attribute `name` (no namespace), if it has one.
bool Attribute(IXmlReader& reader, const wchar_t* name, std::u16string& out) {
    out.clear();
    if (reader.MoveToAttributeByName(name, nullptr) != S_OK) return false;
    AppendValue(reader, out);
    reader.MoveToElement();
    return true;
}

// The elements that matter, by where they stand.
enum class Element : unsigned char {
    Other,
    Smil,
    Body,
    Seq,
    Playlist,
    TrackList,
    Track,
    Location,
    Title,
};

Element ElementIn(Element parent, bool root, std::wstring_view name, std::wstring_view ns) {
    const bool xspf = ns == kXspfNamespace;
    if (root) {
        if (name == L"smil") return Element::Smil;
        if (name == L"playlist" && xspf) return Element::Playlist;
        return Element::Other;
    }
    switch (parent) {
        case Element::Smil:
            return name == L"body" ? Element::Body : Element::Other;
        case Element::Body:
            return name == L"seq" ? Element::Seq : Element::Other;
        case Element::Playlist:
            return name == L"trackList" && xspf ? Element::TrackList : Element::Other;
        case Element::TrackList:
            return name == L"track" && xspf ? Element::Track : Element::Other;
        case Element::Track:
            if (!xspf) return Element::Other;
            if (name == L"location") return Element::Location;
            if (name == L"title") return Element::Title;
            return Element::Other;
        default:
            return Element::Other;
    }
}

// A URI has no blanks: those around it are the layout of the file.
std::u16string_view TrimXmlBlanks(std::u16string_view text) {
    constexpr std::u16string_view kBlanks = u" \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

XmlRoot XmlRootOf(std::string_view head) {
    BytesSource bytes(head);
    XmlReading reading = StartReading(bytes);
    if (!reading.reader) return XmlRoot::Other;
    XmlNodeType type = XmlNodeType_None;
    HRESULT result = S_OK;
    while ((result = reading.reader.get()->Read(&type)) == S_OK) {
        if (type == XmlNodeType_Element)
            return ElementIn(Element::Other, true, LocalName(*reading.reader.get()),
                             NamespaceOf(*reading.reader.get())) == Element::Other
                       ? XmlRoot::Other
                       : XmlRoot::Playlist;
    }
    return result == static_cast<HRESULT>(WC_E_DTDPROHIBITED) ? XmlRoot::Refused : XmlRoot::Other;
}

ReadEnd XmlPlaylistReader::Read(PlaylistState& state, const std::function<bool()>& entry) {
    struct Closing {
        ByteSource& file;
        ~Closing() { file.Close(); }
    } closing{file_};
    XmlReading reading = StartReading(file_);
    if (!reading.reader) return ReadEnd::Damaged;
    IXmlReader& reader = *reading.reader.get();

    std::vector<Element> open;  // the elements the reader is in
    std::u16string location, title, attribute;
    bool hasLocation = false, hasTitle = false;
    auto give = [&](std::u16string_view where, std::u16string_view name) {
        state.EntryLocation.clear();
        state.EntryName.clear();
        AppendUtf8(where, state.EntryLocation);
        AppendUtf8(name, state.EntryName);
        return entry();
    };
    auto endTrack = [&] {
        if (!hasLocation) return true;
        std::u16string where(TrimXmlBlanks(location));
        UriToLocation(where);
        return give(where, title);
    };

    XmlNodeType type = XmlNodeType_None;
    HRESULT result = S_OK;
    while ((result = reader.Read(&type)) == S_OK) {
        switch (type) {
            case XmlNodeType_Element: {
                const Element parent = open.empty() ? Element::Other : open.back();
                const Element element =
                    ElementIn(parent, open.empty(), LocalName(reader), NamespaceOf(reader));
                const bool empty = reader.IsEmptyElement() != FALSE;
                if (parent == Element::Seq && LocalName(reader) == L"media") {
                    if (Attribute(reader, L"src", location)) {
                        if (!Attribute(reader, L"trackTitle", title)) title.clear();
                        if (!give(location, title)) return ReadEnd::Complete;
                    }
                } else if (element == Element::Track) {
                    location.clear();
                    title.clear();
                    hasLocation = hasTitle = false;
                    if (empty) continue;
                } else if (element == Element::Location && !hasLocation) {
                    location.clear();
                    hasLocation = true;
                    if (empty) continue;
                    open.push_back(Element::Location);
                    continue;
                } else if (element == Element::Title && !hasTitle) {
                    hasTitle = true;
                    if (empty) continue;
                    open.push_back(Element::Title);
                    continue;
                }
                // A later <location> or <title> of the track is no more than any other element.
                if (!empty)
                    open.push_back(element == Element::Location || element == Element::Title
                                       ? Element::Other
                                       : element);
                break;
            }
            case XmlNodeType_EndElement:
                if (open.empty()) break;
                if (open.back() == Element::Track && !endTrack()) return ReadEnd::Complete;
                open.pop_back();
                break;
            case XmlNodeType_Text:
            case XmlNodeType_CDATA:
            case XmlNodeType_Whitespace:
                if (open.empty()) break;
                if (open.back() == Element::Location) AppendValue(reader, location);
                if (open.back() == Element::Title) AppendValue(reader, title);
                break;
            default:
                break;
        }
    }
    return result == S_FALSE ? ReadEnd::Complete : ReadEnd::Damaged;
}

std::unique_ptr<EntryReader> EntryReaderFor(HeadSource& file, std::u16string_view path) {
    switch (KindOfHead(file.Head())) {
        case HeadKind::Pls:
            return std::make_unique<PlsReader>(file, path);
        case HeadKind::Wpl:
            return std::make_unique<XmlPlaylistReader>(file);
        case HeadKind::MaybeXml:
            if (XmlRootOf(file.Head()) != XmlRoot::Other)
                return std::make_unique<XmlPlaylistReader>(file);
            break;
        case HeadKind::M3u:
            break;
    }
    return std::make_unique<M3uReader>(file, path);
}

}  // namespace sonvista::win

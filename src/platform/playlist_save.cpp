#include "platform/playlist_save.h"

#include <objbase.h>
#include <xmllite.h>

#include <cstdio>

#include "core/text.h"
#include "platform/com_object.h"
#include "platform/full_path.h"
#include "platform/handles.h"
#include "platform/xml_playlist.h"

namespace sonvista::win {
namespace {

const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// A stream that appends what XmlLite writes to a string, handing it on to `spill` (if any) a
// piece at a time.
class StringStream final : public SequentialStream {
  public:
    StringStream(std::string& out, const Spill* spill) : out_(out), spill_(spill) {}

    HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG size, ULONG* written) override {
        try {
            out_.append(static_cast<const char*>(bytes), size);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        if (spill_ && *spill_ && out_.size() >= kSpillEvery) {
            if (!(*spill_)(out_)) return STG_E_MEDIUMFULL;
            out_.clear();
        }
        if (written) *written = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }

  private:
    ~StringStream() override = default;

    std::string& out_;
    const Spill* spill_;
};

// XmlLite's writer from the system's folder, writing to `out`: UTF-8 without a byte-order
// mark, indented. Empty when any of it fails.
struct XmlWriting {
    OwnedModule module;
    OwnedCom<IXmlWriter> writer;
};

XmlWriting StartWriting(std::string& out, const Spill* spill = nullptr) {
    XmlWriting writing;
    IXmlWriter* created = nullptr;
    if (!CreateFromXmlLite("CreateXmlWriter", __uuidof(IXmlWriter),
                           reinterpret_cast<void**>(&created), writing.module))
        return writing;
    OwnedCom<IXmlWriter> writer(created);
    const OwnedCom<IStream> stream(new StringStream(out, spill));
    if (FAILED(writer.get()->SetProperty(XmlWriterProperty_ByteOrderMark, FALSE)) ||
        FAILED(writer.get()->SetProperty(XmlWriterProperty_Indent, TRUE)) ||
        FAILED(writer.get()->SetOutput(stream.get())))
        return writing;
    writing.writer = std::move(writer);
    return writing;
}

// Whether the writer escapes the values of attributes, as XmlLite does. Wine's (8.0) writes them
// as they are, which would make a title with a '"' or a '&' break the file.
bool EscapesAttributes() {
    std::string probe;
    const XmlWriting writing = StartWriting(probe);
    if (!writing.writer) return true;
    IXmlWriter& w = *writing.writer.get();
    if (FAILED(w.WriteStartElement(nullptr, L"a", nullptr)) ||
        FAILED(w.WriteAttributeString(nullptr, L"b", nullptr, L"&")) ||
        FAILED(w.WriteEndDocument()) || FAILED(w.Flush()))
        return true;
    return probe.find("&amp;") != std::string::npos;
}

// An attribute's value for a writer that does not escape it: what it would have written.
std::wstring EscapedAttribute(const std::u16string& value) {
    std::wstring out;
    for (const char16_t c : value) {
        switch (c) {
            case u'&':
                out += L"&amp;";
                break;
            case u'<':
                out += L"&lt;";
                break;
            case u'>':
                out += L"&gt;";
                break;
            case u'"':
                out += L"&quot;";
                break;
            default:
                out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

// The rows as XSPF or WPL through `w`. False when the writer fails.
bool WriteXml(IXmlWriter& w, const RowsToSave& rows, const SaveFolders& folders, SaveFormat format,
              SaveSystem& system) {
    const bool xspf = format == SaveFormat::Xspf;
    HRESULT hr = S_OK;
    auto ok = [&](HRESULT result) {
        if (SUCCEEDED(hr)) hr = result;
        return SUCCEEDED(hr);
    };
    // An element of text alone. Its text goes through WriteString, which escapes it: Wine's
    // WriteElementString writes the text as it is.
    auto element = [&](const wchar_t* name, const std::u16string& text) {
        ok(w.WriteStartElement(nullptr, name, nullptr));
        ok(w.WriteString(Wide(text)));
        ok(w.WriteEndElement());
    };
    const bool escapes = xspf || EscapesAttributes();
    auto attribute = [&](const wchar_t* name, const std::u16string& value) {
        ok(w.WriteAttributeString(nullptr, name, nullptr,
                                  escapes ? Wide(value) : EscapedAttribute(value).c_str()));
    };
    if (xspf) {
        ok(w.WriteStartDocument(XmlStandalone_Omit));
        ok(w.WriteStartElement(nullptr, L"playlist", L"http://xspf.org/ns/0/"));
        ok(w.WriteAttributeString(nullptr, L"version", nullptr, L"1"));
        ok(w.WriteStartElement(nullptr, L"trackList", nullptr));
    } else {
        ok(w.WriteProcessingInstruction(L"wpl", L"version=\"1.0\""));
        ok(w.WriteStartElement(nullptr, L"smil", nullptr));
        ok(w.WriteStartElement(nullptr, L"body", nullptr));
        ok(w.WriteStartElement(nullptr, L"seq", nullptr));
    }
    ForEachWrittenRow(rows, folders, format, system, [&](const WrittenRow& row) {
        if (FAILED(hr)) return;
        if (xspf) {
            ok(w.WriteStartElement(nullptr, L"track", nullptr));
            element(L"location", row.location);
            if (!row.name.empty()) element(L"title", row.name);
            ok(w.WriteEndElement());
        } else {
            ok(w.WriteStartElement(nullptr, L"media", nullptr));
            attribute(L"src", row.location);
            if (!row.name.empty()) attribute(L"trackTitle", row.name);
            ok(w.WriteEndElement());
        }
    });
    ok(w.WriteEndDocument());
    ok(w.Flush());
    return SUCCEEDED(hr);
}

}  // namespace

std::u16string SystemSave::FullPath(const std::u16string& location) {
    std::u16string full;
    return FullPathName(location.c_str(), full) ? full : std::u16string();
}

bool SystemSave::AppendInCodePage(std::u16string_view text, std::string& out) {
    if (text.empty()) return true;
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8) {
        AppendUtf8(text, out);
        return true;
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int units = static_cast<int>(text.size());
    BOOL defaulted = FALSE;
    // No best fit: a character with no form of its own is refused, never written as another.
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, units, nullptr, 0,
                                      nullptr, &defaulted);
    if (n <= 0 || defaulted) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, units, out.data() + at, n, nullptr,
                        nullptr);
    // Every character must come back as itself: a code page may also map some units to bytes
    // that read back as another character.
    std::wstring back(text.size(), L'\0');
    const int m =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, out.data() + at, n, back.data(), units);
    if (m != units || back.compare(0, text.size(), wide, text.size()) != 0) {
        out.resize(at);
        return false;
    }
    return true;
}

std::wstring TemporaryNameBeside(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    wchar_t tag[32];
    std::swprintf(tag, std::size(tag), L"%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    return folder + L"~" + name + L"." + tag + L".sonvista-save";
}

SaveOutcome SaveFileWhole(const std::wstring& path,
                          const std::function<bool(const Spill&)>& produce) {
    SaveOutcome outcome;
    auto failed = [&](SaveOutcome::Step step) {
        outcome.step = step;
        outcome.error = GetLastError();
    };
    const std::wstring temporary = TemporaryNameBeside(path);
    {
        const OwnedFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            failed(SaveOutcome::Step::Creating);
            return outcome;
        }
        const Spill write = [&](std::string_view piece) {
            for (std::size_t at = 0; at < piece.size();) {
                const DWORD chunk =
                    static_cast<DWORD>(std::min<std::size_t>(piece.size() - at, 1u << 30));
                DWORD written = 0;
                if (!WriteFile(file.get(), piece.data() + at, chunk, &written, nullptr) ||
                    written == 0) {
                    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
                    failed(SaveOutcome::Step::Writing);
                    return false;
                }
                at += written;
            }
            return true;
        };
        if (!produce(write) && outcome) outcome.step = SaveOutcome::Step::Stopped;
        if (outcome && !FlushFileBuffers(file.get())) failed(SaveOutcome::Step::Flushing);
    }
    if (outcome) {
        const bool exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        const BOOL placed =
            exists ? ReplaceFileW(path.c_str(), temporary.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   : MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
        if (!placed) failed(SaveOutcome::Step::Replacing);
    }
    if (!outcome) {
        const DWORD error = outcome.error;
        DeleteFileW(temporary.c_str());
        SetLastError(error);
    }
    return outcome;
}

SaveOutcome SaveFileWhole(const std::wstring& path, std::string_view bytes) {
    return SaveFileWhole(path, [&](const Spill& put) { return put(bytes); });
}

PlaylistSaved SavePlaylistFile(const std::wstring& path, const RowsToSave& rows,
                               const SaveFolders& folders, SaveFormat format, SaveSystem& system) {
    PlaylistSaved saved;
    saved.outcome = SaveFileWhole(path, [&](const Spill& put) {
        std::string piece;
        if (format != SaveFormat::Xspf && format != SaveFormat::Wpl) {
            saved.refusal = WriteLinePlaylist(rows, folders, format, system, piece, put);
            if (saved.refusal) {
                // A piece the file did not take is the file's failure, said by the outcome.
                if (saved.refusal->why == SaveRefusal::Why::NotTaken) saved.refusal.reset();
                return false;
            }
            return put(piece);
        }
        piece.reserve(2 * kSpillEvery);
        const XmlWriting writing = StartWriting(piece, &put);
        if (!writing.writer || !WriteXml(*writing.writer.get(), rows, folders, format, system)) {
            saved.noXmlWriter = true;
            return false;
        }
        if (!piece.empty() && piece.back() != '\n') piece += "\r\n";
        return put(piece);
    });
    // A writer that failed because the file took no more is the file's failure.
    if (saved.outcome.step != SaveOutcome::Step::Stopped) saved.noXmlWriter = false;
    return saved;
}

}  // namespace sonvista::win

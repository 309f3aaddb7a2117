#include "platform/drag.h"

#include <ole2.h>
#include <shlobj.h>

#include <new>
#include <utility>
#include <vector>

#include "platform/com_object.h"
#include "platform/gdi.h"

namespace sonvista::win {

namespace {

class FileListObject final : public ComObject<IDataObject> {
  public:
    explicit FileListObject(FileListBlocks blocks) {
        Hold(CF_HDROP, std::move(blocks.files));
        Hold(CF_UNICODETEXT, std::move(blocks.text));
        Hold(static_cast<CLIPFORMAT>(PreferredDropEffectFormat()), std::move(blocks.effect));
        own_ = entries_.size();
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) return E_INVALIDARG;
        *medium = {};
        const Entry* entry = nullptr;
        if (const HRESULT found = Find(*format, entry); FAILED(found)) return found;
        HGLOBAL copy = DuplicateBlock(entry->block.get());
        if (!copy) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;  // the caller's, released with ReleaseStgMedium
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (!format) return E_INVALIDARG;
        const Entry* entry = nullptr;
        return Find(*format, entry);
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (!out) return E_INVALIDARG;
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
        if (!format || !medium) return E_INVALIDARG;
        if (format->tymed != TYMED_HGLOBAL || medium->tymed != TYMED_HGLOBAL) return DV_E_TYMED;
        // The copy's formats are its own, whether this copy holds them or not.
        if (format->cfFormat == CF_HDROP || format->cfFormat == CF_UNICODETEXT ||
            format->cfFormat == static_cast<CLIPFORMAT>(PreferredDropEffectFormat()))
            return DV_E_FORMATETC;
        OwnedGlobal copy(DuplicateBlock(medium->hGlobal));
        if (!copy) return E_OUTOFMEMORY;
        try {
            Entry* entry = nullptr;
            for (std::size_t i = own_; i < entries_.size(); ++i)
                if (entries_[i].format == format->cfFormat &&
                    entries_[i].aspect == format->dwAspect)
                    entry = &entries_[i];
            if (entry) {
                entry->block = std::move(copy);
            } else {
                entries_.push_back({format->cfFormat, format->dwAspect, std::move(copy)});
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // Taken: the medium is ours to let go, and a copy of it is all that is kept.
        if (release) ReleaseStgMedium(medium);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        try {
            std::vector<FORMATETC> formats;
            formats.reserve(entries_.size());
            for (const Entry& entry : entries_)
                formats.push_back({entry.format, nullptr, entry.aspect, -1, TYMED_HGLOBAL});
            return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

  private:
    struct Entry {
        CLIPFORMAT format;
        DWORD aspect;
        OwnedGlobal block;
    };

    // A block the copy has (a copy of streams alone has no file list and no effect).
    void Hold(CLIPFORMAT format, OwnedGlobal block) {
        if (block) entries_.push_back({format, DVASPECT_CONTENT, std::move(block)});
    }

    HRESULT Find(const FORMATETC& format, const Entry*& found) const {
        HRESULT why = DV_E_FORMATETC;
        for (const Entry& entry : entries_) {
            if (entry.format != format.cfFormat) continue;
            if (entry.aspect != format.dwAspect) {
                why = DV_E_DVASPECT;
            } else if (!(format.tymed & TYMED_HGLOBAL)) {
                why = DV_E_TYMED;
            } else {
                found = &entry;
                return S_OK;
            }
        }
        return why;
    }

    std::vector<Entry> entries_;  // the copy's blocks, then what others set
    std::size_t own_ = 0;
};

// Ends the drag when the button that started it comes up (a drop, unless over the program's
// own window) or Escape or the other button is pressed (cancelled).
class FileListSource final : public ComObject<IDropSource> {
  public:
    explicit FileListSource(HWND own) noexcept : own_(own) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape || (keys & MK_RBUTTON)) return DRAGDROP_S_CANCEL;
        if (keys & MK_LBUTTON) return S_OK;
        POINT at{};
        GetCursorPos(&at);
        const HWND under = WindowFromPoint(at);
        return under && GetAncestor(under, GA_ROOT) == own_ ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

  private:
    HWND own_;
};

// Hands the shell's drag-image helper a picture of `image` for `data`. Wine's helper has no
// pictures (it answers E_NOTIMPL): there the drag shows the cursor alone.
void ShowDragImage(IDataObject* data, HIMAGELIST image, POINT hotspot) {
    if (!image) return;
    IDragSourceHelper* raw = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IDragSourceHelper, reinterpret_cast<void**>(&raw))))
        return;
    const OwnedCom<IDragSourceHelper> helper(raw);
    int width = 0;
    int height = 0;
    if (!ImageList_GetIconSize(image, &width, &height) || width <= 0 || height <= 0) return;
    // The helper takes a bitmap with a colour key for what is not the picture.
    constexpr COLORREF kKey = RGB(255, 0, 255);
    const WindowDC screen(nullptr);
    const OwnedMemoryDC memory(CreateCompatibleDC(screen.get()));
    OwnedBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    if (!memory || !bitmap) return;
    {
        const SelectedObject selected(memory.get(), bitmap.get());
        const RECT all{0, 0, width, height};
        const OwnedBrush key(CreateSolidBrush(kKey));
        FillRect(memory.get(), &all, key.get());
        ImageList_Draw(image, 0, memory.get(), 0, 0, ILD_NORMAL);
    }
    SHDRAGIMAGE picture{};
    picture.sizeDragImage = {width, height};
    picture.ptOffset = hotspot;
    picture.hbmpDragImage = bitmap.get();
    picture.crColorKey = kKey;
    if (SUCCEEDED(helper.get()->InitializeFromBitmap(&picture, data)))
        bitmap.release();  // the helper's
}

}  // namespace

OwnedCom<IDataObject> CreateFileListObject(FileListBlocks blocks) {
    return OwnedCom<IDataObject>(new FileListObject(std::move(blocks)));
}

DWORD DragFileList(HWND own, FileListBlocks blocks, HIMAGELIST image, POINT hotspot) {
    const OwnedCom<IDataObject> data = CreateFileListObject(std::move(blocks));
    const OwnedCom<IDropSource> source(new FileListSource(own));
    ShowDragImage(data.get(), image, hotspot);
    // The window's own drop handling stays out of the drag: a drag that passes over it is no
    // drop of files onto it.
    const bool acceptsFiles = (GetWindowLongPtrW(own, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    if (acceptsFiles) DragAcceptFiles(own, FALSE);
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result =
        DoDragDrop(data.get(), source.get(), DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
    if (acceptsFiles) DragAcceptFiles(own, TRUE);
    return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

}  // namespace sonvista::win

// Rows dragged out of the list: a drop target of the driver's own gets their files and text
// and is offered copy or link; a drag let go over the program's own window opens nothing.
#include "harness.h"
#include "scenarios.h"

#include <ole2.h>
#include <shellapi.h>

namespace e2e {

namespace {

// What a drop onto the driver's target brought: the effects offered, the file list's bytes and
// paths, the text, and whether a "Preferred DropEffect" came with them.
struct Dropped {
    int drops = 0;
    DWORD offered = 0;
    std::vector<unsigned char> files;
    std::vector<std::wstring> paths;
    std::wstring text;
    bool effect = false;
};

// Accepts a copy and records what was dropped.
class RecordingTarget final : public IDropTarget {
  public:
    explicit RecordingTarget(Dropped& record) : record_(record) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        record_ = {};
        ++record_.drops;
        record_.offered = *effect;
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            record_.files = GlobalBytes(medium.hGlobal);
            auto drop = static_cast<HDROP>(medium.hGlobal);
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
                path.resize(path.size() - 1);
                record_.paths.push_back(path);
            }
            ReleaseStgMedium(&medium);
        }
        format.cfFormat = CF_UNICODETEXT;
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            if (const auto* p = static_cast<const wchar_t*>(GlobalLock(medium.hGlobal))) {
                record_.text.assign(p, wcsnlen(p, GlobalSize(medium.hGlobal) / 2));
                GlobalUnlock(medium.hGlobal);
            }
            ReleaseStgMedium(&medium);
        }
        format.cfFormat =
            static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Preferred DropEffect"));
        record_.effect = data->QueryGetData(&format) == S_OK;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

  private:
    Dropped& record_;
    ULONG refs_ = 1;
};

// A window of the driver's, left of the program's, that takes drops while this lives.
class DropWindow {
  public:
    explicit DropWindow(Dropped& record) {
        OleInitialize(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "SonvistaE2EDropTarget";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "drop here", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 100, 230, 300, nullptr, nullptr, wc.hInstance, nullptr);
        auto* target = new RecordingTarget(record);
        registered = window && SUCCEEDED(RegisterDragDrop(window, target));
        target->Release();
    }
    ~DropWindow() {
        if (registered) RevokeDragDrop(window);
        if (window) DestroyWindow(window);
        OleUninitialize();
    }
    DropWindow(const DropWindow&) = delete;
    DropWindow& operator=(const DropWindow&) = delete;

    HWND window = nullptr;
    bool registered = false;
};

std::string PathsText(const std::vector<std::wstring>& paths) {
    std::string out;
    for (const std::wstring& p : paths) {
        out += '[';
        out += Escape(p);
        out += "] ";
    }
    return out;
}

}  // namespace

void DragOutScenario() {
    BeginScenario("drag-out");
    const char list[] = "C:\\test\\drag.m3u";
    WriteBytes(
        list,
        "C:\\test\\a.mp3\r\nhttp://radio.example/live\r\nC:\\test\\song.txt\r\ngone2.mp3\r\n");
    Dropped dropped;
    DropWindow target(dropped);
    if (!Check(target.registered, "the driver's window takes OLE drops")) return;
    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylist(list) && t.RowCount() == 4, "drag.m3u is listed",
               Format("%d rows", t.RowCount())))
        return;
    const POINT onTarget = Center(ClientRectOnScreen(target.window));

    Click(t.RowPoint(0));
    Click(t.RowPoint(2), true);
    Check(t.SelectedCount() == 2, "rows 0 and 2 selected");
    Drag(t.RowPoint(2), onTarget);
    const std::vector<std::wstring> two = {L"C:\\test\\a.mp3", L"C:\\test\\song.txt"};
    if (Check(WaitUntil([&] { return dropped.drops == 1; }, 5000),
              "dragging row 2 onto the driver's window drops there")) {
        Check(dropped.offered == (DROPEFFECT_COPY | DROPEFFECT_LINK),
              "the drag offers copy and link, not move", Format("0x%lx", dropped.offered));
        Check(dropped.files == ExpectedDrop(two),
              "the drop's file list is the copy's, byte for byte",
              FirstDifference(dropped.files, ExpectedDrop(two)));
        Check(dropped.paths == two, "DragQueryFileW reads rows 0 and 2", PathsText(dropped.paths));
        Check(dropped.text == L"C:\\test\\a.mp3\r\nC:\\test\\song.txt",
              "the drop's text is their paths, CR LF between", Escape(dropped.text));
    }
    Check(t.SelectedCount() == 2, "the two rows stay selected");

    // A row that is not selected is selected alone before it is dragged.
    Drag(t.RowPoint(3), onTarget);
    if (Check(WaitUntil([&] { return dropped.drops == 1 && dropped.paths.size() == 1; }, 5000),
              "dragging the unselected row 3 drops it")) {
        Check(dropped.paths == std::vector<std::wstring>{L"C:\\test\\gone2.mp3"},
              "the drop holds row 3 alone, by its full path", PathsText(dropped.paths));
    }
    Check(t.SelectedCount() == 1 && t.GetRow(3).selected && t.FocusedRow() == 3,
          "row 3 is now selected alone, with the focus",
          Format("%d selected, focus %d", t.SelectedCount(), t.FocusedRow()));

    // The stream alone names no file: the drag carries its text alone, which browsers and
    // players take.
    Drag(t.RowPoint(1), onTarget);
    if (Check(WaitUntil(
                  [&] {
                      return dropped.drops == 1 && !dropped.text.empty() && dropped.paths.empty();
                  },
                  5000),
              "dragging the stream's row drops it")) {
        Check(dropped.text == L"http://radio.example/live", "the drop's text is the stream's URL",
              Escape(dropped.text));
        Check(dropped.files.empty() && !dropped.effect,
              "no file list and no \"Preferred DropEffect\" come with it",
              Format("%zu bytes of file list", dropped.files.size()));
    }
    Check(t.Alive() && t.Responsive(), "the program still answers");
    t.Close();
}

void DragOntoItselfScenario() {
    BeginScenario("drag-onto-itself");
    // Row 0 names a playlist: had the drag been taken as a drop of files on the window, that
    // playlist would be opened in place of this one.
    CreateDirectoryA("C:\\test\\self", nullptr);
    const char list[] = "C:\\test\\self\\self.m3u";
    WriteBytes("C:\\test\\self\\other.m3u", "C:\\test\\a.mp3\r\n");
    WriteBytes(list, "C:\\test\\self\\other.m3u\r\nC:\\test\\song.txt\r\n");
    Target t;
    if (!t.Start()) return;
    if (!Check(t.OpenPlaylist(list) && t.RowCount() == 2, "self.m3u is listed",
               Format("%d rows", t.RowCount())))
        return;
    const std::string first = t.GetRow(0).location;
    Click(t.RowPoint(0));
    // While the drag lasts the window offers itself as no place for dropped files (the system
    // would hand it a drop of the drag's files as WM_DROPFILES otherwise).
    bool offered = true;
    Drag(t.RowPoint(0), Center(WindowRect(t.list)), [&] {
        Settle(200);
        offered = (GetWindowLongPtrA(t.main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    });
    Check(!offered, "during the drag the window takes no dropped files");
    Settle(500);
    Check(t.Alive() && t.Responsive(), "the program still answers after the drag");
    Check(t.RowCount() == 2 && t.GetRow(0).location == first,
          "letting go over the program's own list opened nothing",
          Format("%d rows, row 0 %s", t.RowCount(), Quote(t.GetRow(0).location).c_str()));
    Check(t.OtherVisibleWindows().empty(), "no box is shown");
    Check((GetWindowLongPtrA(t.main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0,
          "the window takes dropped files again after the drag");
    t.Close();
}

}  // namespace e2e

// The main window: the playlist list with its toolbar, menu and status bar; opening a playlist,
// copying the selected entries' files to the clipboard, and the Help dialogs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "core/playlist.h"
#include "core/store.h"
#include "platform/handles.h"
#include "platform/win32_playlist.h"
#include "ui/comctrls.h"
#include "ui/dialogs.h"
#include "ui/forms.h"
#include "ui/imglist.h"
#include "ui/menus.h"

class TMainForm : public sonvista::ui::TForm {
  public:
    TMainForm();
    ~TMainForm() override;

    // The layout's components. The menu items File1, Open1, Exit1, Help1, About1 and Author1
    // are the entries of MainMenu1's table.
    sonvista::ui::TToolBar ToolBar1;
    sonvista::ui::TToolButton ToolButton1{ToolBar1, ID_TOOLBUTTON1};
    sonvista::ui::TMainMenu MainMenu1;
    sonvista::ui::TImageList ImageList1;  // 16x16: the placeholder, then one icon per type
    sonvista::ui::TStatusBar StatusBar1;
    sonvista::ui::TOpenDialog OpenDialog;
    sonvista::ui::TListView ListView1;
    sonvista::ui::TImageList ImageList2;  // 32x32: the toolbar's pictures
    sonvista::ui::TToolButton ToolButton3{ToolBar1, ID_TOOLBUTTON3};

    // The open command: empties the list, asks for a playlist and lists its entries.
    void ToolButton1Click(sonvista::ui::TObject* Sender);
    void Open1Click(sonvista::ui::TObject* Sender);
    void Exit1Click(sonvista::ui::TObject* Sender);
    void About1Click(sonvista::ui::TObject* Sender);
    void Author1Click(sonvista::ui::TObject* Sender);
    // The copy command: the selected rows' locations go to the clipboard as a file list.
    void ToolButton3Click(sonvista::ui::TObject* Sender);
    void ListView1SelectItem(sonvista::ui::TObject* Sender, int Item, bool Selected);
    void ListView1KeyDown(sonvista::ui::TObject* Sender, WORD& Key);
    void ListView1KeyUp(sonvista::ui::TObject* Sender, WORD& Key);
    void FormDestroy(sonvista::ui::TObject* Sender);
    // Files dropped on the window (anywhere on it, the list included): the first one is opened
    // as a playlist, the rest are ignored. Nothing is taken while a modal dialog is up.
    void FormDropFiles(sonvista::ui::TObject* Sender, HDROP Drop);

    // Opens the playlist at `path` and lists its entries: what the open command does once the
    // dialog has given it a path. Reports a file that cannot be opened.
    void LoadPlaylistFile(const std::wstring& path);
    // Empties the list, as the open command does first.
    void ClearList();
    // Opens a playlist chosen in the dialog or named from outside the program (the command
    // line, a drop): the list is emptied, the playlist's folder becomes the current directory
    // (so driveless locations resolve beside it), and the playlist is loaded. A relative path
    // is taken from the current directory.
    void OpenPlaylistPath(const std::wstring& path);
    // The command line's playlist: opened once the window is shown and its messages flow.
    void OpenWhenShown(std::wstring path);

    // The rows on show; the list asks for them.
    const sonvista::PlaylistStore& Rows() const noexcept { return PlaylistRows; }
    // Runs the existence tests of every load.
    sonvista::ThreadedProbeRunner Probes;

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    // The toolbar along the top and the status bar along the bottom follow the client area;
    // the list keeps its place and size.
    void AlignBars();
    // Centres a dialog over this window (top first, then left) and shows it modally.
    void ShowCentred(sonvista::ui::TForm& dialog);
    // Answers the list's question for a row's text or image.
    void ListView1Data(NMLVDISPINFOW& info) const;
    // The row whose name starts with (or is) the text the list looks for, or -1.
    int ListView1Find(const NMLVFINDITEMW& find) const;

    // The reader's state between loads: an entry cut off by the end of a file stays in it.
    sonvista::PlaylistState Playlist;
    // The file types met in this session; never emptied, so later playlists reuse the images.
    sonvista::TypeIconCache ExtCache;
    // The rows of the playlist on show: names, locations as read, images.
    sonvista::PlaylistStore PlaylistRows;
    // The icon object: appends each new type's shell icon to ImageList1; freed with the window.
    std::unique_ptr<sonvista::win::ShellTypeIcons> TypeIcon;
    sonvista::win::DiskFileProbe FileProbe;  // the existence test every load asks
    // The block of the last copy while it is ours: once on the clipboard it is the system's.
    sonvista::win::OwnedGlobal UnplacedDrop;
    // Whether the last copy placed its block, and the clipboard's sequence number right after.
    bool DropPlaced = false;
    DWORD DropSequence = 0;
    bool CtrlDown = false;
    // The selected locations in UTF-16, each followed by a zero unit; grows as a copy needs.
    std::vector<char16_t> DropBuffer;
    // The command line's playlist until the window opens it.
    std::wstring StartPlaylist;
};

extern TMainForm* MainForm;

// The main window: the playlist list with its toolbar, menu and status bar. It creates the parts,
// connects their events to the commands (open, copy, the Help dialogs) and owns the program's
// state; the work itself is the core's and the platform's.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/command_rules.h"
#include "app/commands.h"
#include "core/file_look.h"
#include "core/playlist.h"
#include "core/relink.h"
#include "core/row_counts.h"
#include "core/row_filter.h"
#include "core/row_view.h"
#include "core/store.h"
#include "platform/clipboard.h"
#include "platform/drag.h"
#include "platform/file_checker.h"
#include "platform/full_path.h"
#include "platform/shell_icons.h"
#include "ui/comctrls.h"
#include "ui/dialogs.h"
#include "ui/forms.h"
#include "ui/imglist.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

class MainWindow : public sonvista::ui::TForm {
  public:
    MainWindow();
    ~MainWindow() override;

    // The parts. The menus' items are the entries of their tables.
    sonvista::ui::TToolBar ToolBar;
    sonvista::ui::TToolButton OpenButton{ToolBar, ID_OPEN};
    sonvista::ui::TToolButton CopyButton{ToolBar, ID_COPY};
    sonvista::ui::TMainMenu Menu;
    sonvista::ui::TPopupMenu RowMenu;  // a right-click on rows
    // The same on a row a find offered several files for, with Choose file in it.
    sonvista::ui::TPopupMenu ChoiceRowMenu;
    sonvista::ui::TPopupMenu SpaceMenu;  // a right-click below the rows
    sonvista::ui::TAccelerators Keys;
    // 16x16: the placeholder of missing files, one icon per type met, then the globe, the
    // hourglass and the overlay of relinked rows.
    sonvista::ui::TImageList TypeImages;
    sonvista::ui::TImageList ToolbarImages;  // 32x32
    sonvista::ui::TStatusBar StatusBar;
    sonvista::ui::TOpenDialog OpenDialog;
    sonvista::ui::TSaveDialog SaveDialog;
    sonvista::ui::TFolderDialog FolderDialog;  // Find missing files' folders
    sonvista::ui::TListView List;
    // At the right of the toolbar: each keystroke narrows the list to the rows whose name or
    // location holds every word typed; Escape empties it and goes back to the list.
    sonvista::ui::TEdit FilterBox;

    // Runs the command with this id (commands.h) if its rule lets it run now; whatever sent
    // it, the menus, the toolbar, a key or a context menu.
    void RunCommand(UINT id);
    // Whether the command may run now (command_rules.h decides).
    bool CommandEnabled(UINT id);

    // The commands.
    // Open: empties the list, asks for a playlist and lists its entries.
    void OnOpen();
    // Save As: the rows, in the order shown, as a new playlist in any of the five formats. The
    // list stays the playlist it read.
    void OnSaveAs();
    // Copy: the selected rows' files go to the clipboard as a file list, beside their paths as
    // text.
    void OnCopy();
    // Copy as path: the selected rows' full paths in double quotes, as text.
    void OnCopyAsPath();
    void OnSelectAll();
    // Selects the rows whose files were looked for and not found.
    void OnSelectMissing();
    void OnInvertSelection();
    void OnFilter();
    // Find missing files: asks for folders, looks through them in the background (LookFor),
    // and relinks each missing row to the one file that matches it (EndLook).
    void OnFindMissing();
    // Undo: the last find, or the last file chosen, taken back whole.
    void OnUndo();
    // Choose file: one of the files the last find offered for the selected row.
    void OnChooseFile();
    // The selected rows' files with their default programs; never a program itself.
    void OnOpenFile();
    // The selected rows' folders, their files selected.
    void OnOpenFileLocation();
    // The shell's properties of the selected rows' files.
    void OnProperties();
    void OnExit();
    void OnAbout();
    void OnAuthor();

    // Rows dragged out of the list: the same file list and text go with the drag.
    void OnListBeginDrag(int row, POINT at);
    // Escape stops the checks of a load. Control is latched in the list (see CtrlDown).
    void OnListKeyDown(WORD& key);
    void OnListKeyUp(WORD& key);
    // The toolbar follows the commands' rules.
    void OnSelectionChanged();
    // The row menu on rows, the other below them.
    void OnListContextMenu(POINT at, int row);
    // The filter's text changed: the rows are looked at a slice at a time (OnFilterStep, on a
    // timer, so that typing never waits), then shown (ApplyFilter).
    void OnFilterChanged();
    void OnFilterStep();
    void ApplyFilter();
    // A click on a column's header sorts the rows on it, ascending, then descending, then back
    // in the file's order.
    void OnSortColumn(int column);
    void OnDestroy();

    // Looks through `folders` for the missing rows' files, in the background: the window stays
    // live, the status says where the look is, Escape in the list cancels it (StopLooking) and
    // nothing changes. The folders the dialog gives, or the tests'.
    void LookFor(std::vector<std::wstring> folders);
    bool Looking() const noexcept { return LookUnderWay; }
    void StopLooking();
    // Files dropped on the window (anywhere on it, the list included): the first one is opened
    // as a playlist, the rest are ignored. Nothing is taken while a modal dialog is up.
    void OnDropFiles(HDROP drop);

    // Opens the playlist at `path` and lists its entries: what the open command does once the
    // dialog has given it a path. Reports a file that cannot be opened. Returns once the file
    // is read and every row listed; the rows' checks go on while the window works, each row
    // showing the hourglass until its answer is in.
    void LoadPlaylistFile(const std::wstring& path);
    // Whether the rows' checks are still going on, or their images still being given.
    bool Checking() const noexcept { return CheckTimer != 0; }
    // How many rows of the playlist on show have their answer so far.
    std::size_t RowsChecked() const noexcept { return Load.Checked(); }
    // Stops the checks of the playlist on show: the rows not checked yet keep the hourglass.
    void StopChecking();
    // Waits here until the checks are over and every row has its image, as a caller that
    // wants the whole load at once does.
    void FinishChecking();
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
    // Runs the existence checks of every load. Shared with the loads' threads, which may still
    // be inside a slow call when the window is gone.
    const std::shared_ptr<sonvista::ThreadedCheckRunner> CheckRunner =
        std::make_shared<sonvista::ThreadedCheckRunner>(
            sonvista::ThreadedCheckRunner::DefaultWorkers(),
            sonvista::ThreadedCheckRunner::kMaxWorkers, sonvista::win::ThreadCpuSeconds);
    // The existence check every load asks; shared in the same way.
    const std::shared_ptr<sonvista::win::DiskFileChecker> Checker =
        std::make_shared<sonvista::win::DiskFileChecker>();

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    // The toolbar along the top and the status bar along the bottom follow the client area;
    // the list keeps its place and size.
    void AlignBars();
    // Centres a dialog over this window (top first, then left) and shows it modally.
    void ShowCentred(sonvista::ui::TForm& dialog);
    // The image the list shows for a row.
    int RowImage(int row) const;
    // While rows are being checked, every so often: gives the answered rows their images,
    // redraws the rows in sight and says how far the checks are.
    void OnCheckProgress();
    // The checks are over (or stopped) and every row has its image: the timer and the status
    // go.
    void EndChecking();
    // What a copy or a drag hands over for the selected rows; empty, after telling the user,
    // when there is not memory enough for it.
    sonvista::win::FileListBlocks SelectionBlocks();
    // Places blocks on the clipboard, or tells the user there was not memory enough for them.
    void PlaceOnClipboard(sonvista::win::FileListBlocks blocks);
    // The toolbar's buttons enabled by their commands' rules.
    void UpdateToolBar();
    // The status at rest: "1,234 entries · 12 missing · 3 streams", then "· 5 selected" while
    // rows are selected; with a filter on, "12 of 1,234 entries". CountAtRest counts the rows
    // (once the checks are over, and when the filter changes); ShowStatus writes them.
    void CountAtRest();
    void ShowStatus();
    // What the commands' rules look at now.
    sonvista::app::CommandFacts Facts();
    // Calls fn(row) for the store row of each selected row, in the order the list shows them.
    template <class Fn>
    void ForEachSelectedRow(Fn&& fn) {
        const std::size_t shown = View.Count();
        List.Selection().ForEachRange([&](int from, int to) {
            const auto first = static_cast<std::size_t>(from);
            if (first < shown)
                View.ForEachRow(first, std::min(static_cast<std::size_t>(to), shown - 1), fn);
        });
    }
    // While a look goes on, every so often: says how far it is, and once it is over matches the
    // missing rows against what it found.
    void OnLookProgress();
    void EndLook();
    // Gives relinked rows their type's image; a type whose icon the shell still looks for is
    // asked again on the look's timer.
    void ImageRelinkedRows(const std::vector<std::size_t>& rows);
    // Rows' locations changed (a find, a choice, an undo): a sort on the location and the filter
    // are made again, the same rows staying selected.
    void LocationsChanged();
    // Orders the rows, the same ones staying selected and the focused one in sight.
    void SortRows(sonvista::SortText key, sonvista::SortDirection direction);
    // The overlay (1) of a row a find relinked, or 0.
    int RowOverlay(int row);
    // The store row selected alone when a find offered it several files; kNoRow otherwise.
    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    std::size_t RowWithCandidates();
    // The files the last find offered for `row`, or null.
    const sonvista::SeveralFiles* CandidatesOf(std::size_t row) const;
    // The full paths of the selected rows whose files the row commands may act on (existing
    // ones, and missing ones with `missingToo`); the rule keeps them to a few.
    std::vector<std::wstring> SelectedFilePaths(bool missingToo);

    // The reader's state between loads: an entry cut off by the end of a file stays in it.
    sonvista::PlaylistState Playlist;
    // The file types met in this session; never emptied, so later playlists reuse the images.
    sonvista::TypeIconCache TypeCache;
    // The rows of the playlist on show: names, locations as read, images.
    sonvista::PlaylistStore PlaylistRows;
    // The order and the filter the list shows them in; the list's rows are its positions.
    sonvista::RowView View;
    // The filter typed, and its timer while it looks at the rows.
    sonvista::RowFilter Filter;
    UINT_PTR FilterTimer = 0;
    // The rows' counts at rest (the status bar's).
    sonvista::RowCounts Counts;
    // Appends each new type's shell icon to TypeImages; let go with the window.
    std::unique_ptr<sonvista::win::ShellTypeIcons> TypeIcons;
    sonvista::win::SystemPathResolver Paths;  // the copy's full paths
    sonvista::win::ClipboardFileList Clipboard;
    // Control is latched: only its release in the list clears it, so after a release elsewhere
    // a bare C or A still copies or selects all, as the program always did.
    bool CtrlDown = false;
    // Whether the playlist on show came from another machine: the row commands then may touch
    // other machines' files too, as its checks may.
    bool PlaylistOnNetwork = false;
    // The selected files in UTF-16, each followed by a zero unit, and their text; grow as a
    // copy needs.
    std::vector<char16_t> DropBuffer;
    std::vector<char16_t> TextBuffer;
    // The playlist on show, as it was opened (empty before the first).
    std::wstring PlaylistPath;
    // The command line's playlist until the window opens it.
    std::wstring StartPlaylist;
    // The load of the playlist on show, whose checks may still go on.
    sonvista::PlaylistLoad Load{PlaylistRows, Checker, CheckRunner};
    UINT_PTR CheckTimer = 0;
    // When the status last said how far the checks are, and how many answers the list drew.
    DWORD StatusShown = 0;
    std::size_t ShownChecked = 0;
    bool CheckStopped = false;  // by Escape: the status says nothing more
    // The look through the user's folders, made at the first find; its timer while it goes on.
    std::unique_ptr<sonvista::FileLook> Look;
    UINT_PTR LookTimer = 0;  // also while relinked rows wait for their images
    bool LookUnderWay = false;
    // The rows the last find offered several files for, in row order.
    std::vector<sonvista::SeveralFiles> Several;
    // Relinked rows whose type's icon the shell is still looking for.
    std::vector<std::size_t> RowsWithoutImage;
    // What the last find made of the missing rows: the status until the next command.
    std::wstring FindStatus;
    // The number of type icons when the overlay's image was last named to the list: the
    // overlay moves along as new types come in before it.
    int OverlayAfter = -1;
};

extern MainWindow* TheMainWindow;

// Every scenario of the driver, once: its name on the driver's command line, the function that
// runs it, and the ctest entries (e2e-<group>) that run it, each in the order of this list.
// scenarios.h and main.cpp expand it with their own E2E_SCENARIO(name, function, groups);
// CMakeLists.txt reads the same lines for the entries, so each stays on a line of its own.
// No include guard: it is meant to be included once per expansion.

// Window and menus; the layout and the dialogs also at 120 and 144 DPI
E2E_SCENARIO("layout", LayoutScenario, "window dpi120 dpi144")
E2E_SCENARIO("dialogs", DialogsScenario, "window dpi120 dpi144")
E2E_SCENARIO("open-dialog", OpenDialogScenario, "window")
E2E_SCENARIO("resize", ResizeScenario, "window")
E2E_SCENARIO("exit", ExitScenario, "window")

// Open command
E2E_SCENARIO("playlists", PlaylistsScenario, "open")
E2E_SCENARIO("open-errors", OpenErrorsScenario, "open")
E2E_SCENARIO("screenshot", ScreenshotScenario, "open")
// Locations as players write them (LF line ends, file: URIs, streams, network paths), and the
// current folder the open command leaves
E2E_SCENARIO("locations", LocationsScenario, "open")
E2E_SCENARIO("current-folder", CurrentFolderScenario, "open")
// PLS, WPL and XSPF playlists, and a damaged one
E2E_SCENARIO("formats", FormatsScenario, "open")

// Loads on a drive whose file calls wait, as a share's do: rows at once, the window working
// while the rows are checked, Escape, another playlist meanwhile
E2E_SCENARIO("checks-in-background", ChecksInBackgroundScenario, "loads")
E2E_SCENARIO("escape-stops-checks", EscapeStopsChecksScenario, "loads")
E2E_SCENARIO("open-during-checks", OpenDuringChecksScenario, "loads")
// Find missing files through the slow drive's thousands of folders, stopped by Escape
E2E_SCENARIO("find-escape", FindEscapeScenario, "loads")

// Copy command
E2E_SCENARIO("copy", CopyScenario, "copy")
E2E_SCENARIO("copy-formats", CopyFormatsScenario, "copy")
E2E_SCENARIO("full-paths", FullPathsScenario, "copy")
E2E_SCENARIO("clipboard-on-exit", ClipboardOnExitScenario, "copy")
E2E_SCENARIO("ctrl-released-outside", CtrlReleasedOutsideScenario, "copy")
E2E_SCENARIO("large-copy", LargeCopyScenario, "copy")
E2E_SCENARIO("busy-clipboard", BusyClipboardScenario, "copy")
E2E_SCENARIO("open-while-selected", OpenWhileSelectedScenario, "copy")
E2E_SCENARIO("ranges", RangesScenario, "copy")
// Rows dragged out of the list, onto another program's drop target and onto the program itself
E2E_SCENARIO("drag-out", DragOutScenario, "copy")
E2E_SCENARIO("drag-onto-itself", DragOntoItselfScenario, "copy")

// The list's commands: the Edit menu, the rows' context menu, Copy as path, what Open never
// starts, sorting by a header's click, the status at rest and the filter box
E2E_SCENARIO("edit-menu", EditMenuScenario, "commands")
E2E_SCENARIO("row-menu", RowMenuScenario, "commands")
E2E_SCENARIO("copy-as-path", CopyAsPathScenario, "commands")
E2E_SCENARIO("open-safety", OpenSafetyScenario, "commands")
E2E_SCENARIO("sort", SortScenario, "commands")
E2E_SCENARIO("status", StatusScenario, "commands")
E2E_SCENARIO("filter", FilterScenario, "commands")
E2E_SCENARIO("save-as", SaveAsScenario, "commands")

// Find missing files: the folders picked, the rows relinked, Copy, Choose file, Undo
E2E_SCENARIO("find-missing", FindMissingScenario, "find")

// Opening from outside: the command line and drops
E2E_SCENARIO("command-line", CommandLineScenario, "opening")
E2E_SCENARIO("relative-entries", RelativeEntriesScenario, "opening")
E2E_SCENARIO("drop", DropScenario, "opening")
E2E_SCENARIO("nothing-waits", NothingWaitsScenario, "stuck")

// Code pages and Unicode: Windows-1251, UTF-8 and UTF-16 playlists, a playlist at a path beyond
// the code page, Shift-JIS
E2E_SCENARIO("cyrillic", CyrillicScenario, "cyrillic")
E2E_SCENARIO("unicode", UnicodeScenario, "unicode")
E2E_SCENARIO("shift-jis", ShiftJisScenario, "shift-jis")

// Hostile input; the heaviest only with the long tests
E2E_SCENARIO("odd-playlists", OddPlaylistsScenario, "robust")
E2E_SCENARIO("bytes-and-paths", BytesAndPathsScenario, "robust")
E2E_SCENARIO("long-locations", LongLocationsScenario, "robust")
E2E_SCENARIO("many-types", ManyTypesScenario, "robust")
E2E_SCENARIO("folder-typed", FolderTypedScenario, "robust")
E2E_SCENARIO("huge-selection", HugeSelectionScenario, "robust")
E2E_SCENARIO("huge-line", HugeLineScenario, "robust")
E2E_SCENARIO("device-names", DeviceNamesScenario, "robust")
E2E_SCENARIO("missing-folder", MissingFolderScenario, "robust")
E2E_SCENARIO("hostile-xml", HostileXmlScenario, "robust")
E2E_SCENARIO("million-entries", MillionEntriesScenario, "hostile-long")
E2E_SCENARIO("huge-line-100mb", HugeLine100Scenario, "hostile-long")

// Resource use
E2E_SCENARIO("leaks", LeaksScenario, "leaks")

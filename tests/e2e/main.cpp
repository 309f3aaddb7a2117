// End-to-end driver: runs inside the Wine virtual desktop, starts Sonvista.exe (TARGET_EXE) for
// each scenario named on its command line, drives it with real input and checks it through its
// windows and the clipboard. Prints PASS/FAIL lines and "N passed, N failed", and writes 0 or 1
// to the file named by DRIVER_RESULT.
#include "scenarios.h"

#include <cstdio>
#include <cstring>

namespace {

struct Scenario {
    const char* name;
    void (*run)();
};

const Scenario kScenarios[] = {
    {"layout", e2e::LayoutScenario},
    {"dialogs", e2e::DialogsScenario},
    {"open-dialog", e2e::OpenDialogScenario},
    {"resize", e2e::ResizeScenario},
    {"exit", e2e::ExitScenario},
    {"playlists", e2e::PlaylistsScenario},
    {"open-errors", e2e::OpenErrorsScenario},
    {"screenshot", e2e::ScreenshotScenario},
    {"locations", e2e::LocationsScenario},
    {"current-folder", e2e::CurrentFolderScenario},
    {"copy", e2e::CopyScenario},
    {"full-paths", e2e::FullPathsScenario},
    {"clipboard-on-exit", e2e::ClipboardOnExitScenario},
    {"ctrl-released-outside", e2e::CtrlReleasedOutsideScenario},
    {"large-copy", e2e::LargeCopyScenario},
    {"busy-clipboard", e2e::BusyClipboardScenario},
    {"open-while-selected", e2e::OpenWhileSelectedScenario},
    {"ranges", e2e::RangesScenario},
    {"cyrillic", e2e::CyrillicScenario},
    {"unicode", e2e::UnicodeScenario},
    {"shift-jis", e2e::ShiftJisScenario},
    {"odd-playlists", e2e::OddPlaylistsScenario},
    {"bytes-and-paths", e2e::BytesAndPathsScenario},
    {"device-names", e2e::DeviceNamesScenario},
    {"long-locations", e2e::LongLocationsScenario},
    {"many-types", e2e::ManyTypesScenario},
    {"huge-selection", e2e::HugeSelectionScenario},
    {"huge-line", e2e::HugeLineScenario},
    {"million-entries", e2e::MillionEntriesScenario},
    {"huge-line-100mb", e2e::HugeLine100Scenario},
    {"folder-typed", e2e::FolderTypedScenario},
    {"missing-folder", e2e::MissingFolderScenario},
    {"command-line", e2e::CommandLineScenario},
    {"relative-entries", e2e::RelativeEntriesScenario},
    {"drop", e2e::DropScenario},
    {"leaks", e2e::LeaksScenario},
};

void WriteResult(int code) {
    const std::string path = e2e::Env("DRIVER_RESULT");
    if (path.empty()) return;
    e2e::WriteBytes(path, std::to_string(code) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    e2e::DriverWindow();
    e2e::BeginScenario("fixtures");
    e2e::Check(e2e::WriteCommonFixtures(), "files in C:\\test written");
    for (int i = 1; i < argc; ++i) {
        const Scenario* found = nullptr;
        for (const Scenario& s : kScenarios) {
            if (std::strcmp(s.name, argv[i]) == 0) found = &s;
        }
        if (found) {
            found->run();
        } else {
            e2e::BeginScenario(argv[i]);
            e2e::Check(false, "known scenario");
        }
    }
    std::printf("%d passed, %d failed\n", e2e::PassedCount(), e2e::FailedCount());
    std::fflush(stdout);
    const int code = e2e::FailedCount() == 0 && e2e::PassedCount() > 0 ? 0 : 1;
    WriteResult(code);
    return code;
}

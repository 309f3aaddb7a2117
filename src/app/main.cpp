// The entry routine: the three windows, the playlist named on the command line, the message
// loop, and the last word on any exception.
#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/program.h"
#include "platform/drag.h"
#include "ui/application.h"

namespace {

// The first argument after the program's own name, read wide and unquoted; empty without one.
// Further arguments are ignored.
std::wstring PlaylistArgument() {
    struct LocalFreer {
        void operator()(LPWSTR* p) const noexcept { LocalFree(p); }
    };
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreer> args(CommandLineToArgvW(GetCommandLineW(), &count));
    return args && count > 1 ? std::wstring(args.get()[1]) : std::wstring();
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    using sonvista::ui::Application;
    // Rows are dragged out of the list through OLE.
    const sonvista::win::OleSession ole;
    try {
        CreateProgramWindows();
        if (std::wstring playlist = PlaylistArgument(); !playlist.empty()) {
            TheMainWindow->OpenWhenShown(std::move(playlist));
        }
        Application.Run();
    } catch (...) {
        Application.HandleException(std::current_exception());
    }
    return 0;
}

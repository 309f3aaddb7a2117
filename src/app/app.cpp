// The entry routine: the three windows, the message loop, and the last word on any exception.
#include <windows.h>

#include <exception>

#include "app/program.h"
#include "ui/application.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    using sonvista::ui::Application;
    try {
        CreateProgramForms();
        Application.Run();
    } catch (...) {
        Application.HandleException(std::current_exception());
    }
    return 0;
}

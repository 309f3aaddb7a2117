// The entry routine: the three windows, the message loop, and the last word on any exception.
#include <windows.h>

#include <exception>

#include "app/About.h"
#include "app/Author.h"
#include "app/Main.h"
#include "ui/application.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    using sonvista::ui::Application;
    try {
        Application.Initialize();
        Application.CreateForm(MainForm);
        Application.CreateForm(Form1);
        Application.CreateForm(Form2);
        Application.Run();
    } catch (const std::exception& e) {
        Application.ShowException(e);
    } catch (...) {
        // An exception of a foreign class shows as one of ours with no message.
        try {
            throw sonvista::ui::Exception("");
        } catch (const std::exception& e) {
            Application.ShowException(e);
        }
    }
    return 0;
}

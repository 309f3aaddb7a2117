/*
 * Initializes the application, then creates the main window, followed by the About and Author
 * dialogs, in that order.
 */
#include "app/program.h"

#include "app/about_dialog.h"
#include "app/author_dialog.h"
#include "app/main_window.h"
#include "ui/application.h"

void CreateProgramWindows() {
    using sonvista::ui::Application;
    Application.Initialize();
    Application.CreateForm(TheMainWindow);
    Application.CreateForm(TheAboutDialog);
    Application.CreateForm(TheAuthorDialog);
}

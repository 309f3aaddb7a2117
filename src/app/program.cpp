#include "app/program.h"

#include "app/About.h"
#include "app/Author.h"
#include "app/Main.h"
#include "ui/application.h"

void CreateProgramForms() {
    using sonvista::ui::Application;
    Application.Initialize();
    Application.CreateForm(MainForm);
    Application.CreateForm(Form1);
    Application.CreateForm(Form2);
}

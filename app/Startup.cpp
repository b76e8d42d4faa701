/*
 * Prepares a constructed application object for its message loop: each form is handed over as a
 * unique_ptr, Form1 before Form2, with its global pointer alongside.
 */
#include "Startup.h"

#include "Graphic.h"
#include "Main.h"
#include "platform/api/Windows.h"
#include "platform/forms/Application.h"

using namespace platform;

void CreateProgramForms(TApplication& application)
{
    // Unit Main: no task-bar button.
    ShowWindow(application.Handle(), SW_HIDE);
    application.Initialize();
    application.SetHelpFile("Quorvane.hlp");
    application.CreateForm(std::make_unique<TForm1>(), Form1);
    application.CreateForm(std::make_unique<TForm2>(), Form2);
}

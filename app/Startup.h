#pragma once
// The program's start-up: the display, Qt, the real backends, the single-instance check,
// the forms and the message loop.

namespace platform {
class TApplication;
}

// Start-up once the application object exists: hides its window (no task-bar button), sets
// the help file and creates the forms.
void CreateProgramForms(platform::TApplication& application);

// The whole program: start-up, message loop, shutdown. Returns the exit code.
int RunQuorvane(int argc, char** argv);

#pragma once
// The program's forms, created at start-up.

namespace platform {
class TApplication;
}

// Start-up once the application object exists: hides its window (no task-bar button), sets
// the help file and creates the forms.
void CreateProgramForms(platform::TApplication& application);

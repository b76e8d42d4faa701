#pragma once
// Puts every named image of the program (icons, cursors) into the platform's resource table.
// Called once at start-up, before the application object loads its icon.

void RegisterProgramResources();

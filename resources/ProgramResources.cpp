/*
 * Registers the tray icons, then the cursors, by name.
 */
#include "ProgramResources.h"

#include "HandCursor.h"
#include "TrayIcons.h"

void RegisterProgramResources()
{
    resources::RegisterTrayIcons();
    resources::RegisterCursorResources();
}

#include "Just1_32.h"

#include "platform/api/Mutex.h"
#include "platform/api/Process.h"
#include "platform/api/TopLevelWindows.h"
#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cstring>

using namespace platform;

TPreviousInstance* PreviousInstance = nullptr;

std::string ProgramFileName(const std::string& programPath)
{
    // '/' is this system's only directory separator: ':' and '\' are ordinary characters
    // of a Linux file name.
    const std::size_t slash = programPath.find_last_of('/');
    const std::string name =
        slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    return name.substr(0, 255);
}

void TPreviousInstance::Detect() { Detect(ProgramFilePath()); }

void TPreviousInstance::Detect(const std::string& programPath)
{
    const std::string fileName = ProgramFileName(programPath);
    SetTitle(fileName);
    MutexHandle = CreateMutexA(nullptr, TRUE_, fileName.c_str());
    if (MutexHandle != 0 && GetLastError() == ERROR_ALREADY_EXISTS) {
        Found = true;
        // The earlier instance keeps the name alive; this one needs no handle to it.
        CloseHandle(MutexHandle);
        MutexHandle = 0;
    } else {
        Found = false;
    }
}

void TPreviousInstance::SetTitle(const std::string& Value)
{
    if (Value.find(".EXE") != std::string::npos)
        Title = Value.substr(0, Value.size() - 4);
}

TJustOne32::TJustOne32(TComponent* owner) : TComponent(owner)
{
    if (!PreviousInstance || !PreviousInstance->Found)
        return;
    // Without ".EXE" in the file name there is no title: a search for the empty title would
    // meet unrelated untitled windows, so none is made.
    if (!PreviousInstance->GetTitle().empty()) {
        // At most 255 characters, as the old title buffer held.
        const std::string title = PreviousInstance->GetTitle().substr(0, 255);
        // The first window found may be this instance's own application window; once
        // renamed, the second search meets the earlier instance's window.
        const HTOPWND w1 = FindWindowA(nullptr, title.c_str());
        if (w1 != NO_TOPWND)
            SetWindowTextA(w1, "something else");
        const HTOPWND w2 = FindWindowA(nullptr, title.c_str());
        if (w2 != NO_TOPWND) {
            if (IsIconic(w2))
                ShowWindow(w2, SW_RESTORE);
            else
                BringWindowToTop(w2);
        }
    }
    Halt(0);
}

Just1_32Unit::Just1_32Unit()
{
    // Lives to the end of the process: the guard reads it while the main form loads.
    static TPreviousInstance instance;
    instance = TPreviousInstance();
    PreviousInstance = &instance;
    PreviousInstance->Detect();
}

Just1_32Unit::~Just1_32Unit()
{
    if (PreviousInstance && PreviousInstance->MutexHandle != 0) {
        CloseHandle(PreviousInstance->MutexHandle);
        PreviousInstance->MutexHandle = 0;
    }
}

#pragma once
// Unit Just1_32: one running copy per program file name. TPreviousInstance finds out at
// start-up, through a named mutex, whether an earlier copy runs; TJustOne32, the last
// component of the main form, then brings that copy's window forward and ends this one.

#include "platform/base/Types.h"
#include "platform/forms/Forms.h"

#include <string>

class TPreviousInstance final {
public:
    // The program file's name (after the last directory separator) names the mutex and,
    // through SetTitle, gives the window title to search for.
    void Detect();
    void Detect(const std::string& programPath);

    // Value without its last four characters when it holds ".EXE" in capitals anywhere;
    // otherwise Title stays as it is.
    void SetTitle(const std::string& Value);
    const std::string& GetTitle() const { return Title; }

    bool Found = false;
    platform::HANDLE MutexHandle = 0;

private:
    std::string Title;
};

// The unit's one detector, made by its initialization; it lives until the process ends.
extern TPreviousInstance* PreviousInstance;

// The program file's name from its full path: after the last '/', at most 255 characters.
std::string ProgramFileName(const std::string& programPath);

class TJustOne32 final : public platform::TComponent {
public:
    // Ends the process with exit code 0 (platform::Halt) when an earlier instance was found.
    explicit TJustOne32(platform::TComponent* owner);
    ~TJustOne32() override = default;
};

// The unit's initialization (constructor: creates PreviousInstance and detects) and its
// finalization (destructor: closes the mutex if still held). The program makes one before
// the application object, so a second instance can end before it has any window.
class Just1_32Unit final {
public:
    Just1_32Unit();
    ~Just1_32Unit();
    Just1_32Unit(const Just1_32Unit&) = delete;
    Just1_32Unit& operator=(const Just1_32Unit&) = delete;
};

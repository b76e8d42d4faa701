/*
 * These classes take the place of the platform interfaces, so code under test runs without a
 * desktop, other processes or a particular machine. A test presets public fields, runs the code
 * and then compares the recorded calls. The fakes never clear their recordings, so a test that
 * looks at a single step must clear the list or note its size first. NoRegistry is the exception:
 * it holds no state and answers with errors.
 */
#pragma once
// Recording fakes of the platform backends, shared by the tests.

#include "platform/api/Dialogs.h"
#include "platform/api/Help.h"
#include "platform/api/Mutex.h"
#include "platform/api/NotifyArea.h"
#include "platform/api/Registry.h"
#include "platform/api/ShellOpen.h"
#include "platform/api/SystemInfo.h"
#include "platform/api/TopLevelWindows.h"
#include "platform/api/Windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Window-management calls, recorded; the screen is a fixed size.
class FakeWindowing final : public platform::IWindowing {
public:
    // One shape for all window calls; what a and b hold depends on the name. ShowWindow keeps its
    // command in a, GetSystemMetrics its index, SetWindowPos the insert-after window in a and the
    // flags in b, DefWindowProcA the message in a and the sum of its parameters in b. Values a
    // call does not have are 0.
    struct Call {
        std::string name;
        platform::HWND window = 0;
        long long a = 0;
        long long b = 0;
    };

    platform::BOOL showWindow(platform::HWND window, int command) override;
    int getSystemMetrics(int index) override;
    platform::BOOL setWindowPos(platform::HWND window, platform::HWND insertAfter, int x, int y,
                                int cx, int cy, platform::UINT flags) override;
    platform::BOOL setForegroundWindow(platform::HWND window) override;
    platform::BOOL getCursorPos(platform::TPoint* point) override;
    platform::LRESULT defWindowProc(platform::HWND window, platform::UINT message,
                                    platform::WPARAM wParam, platform::LPARAM lParam) override;
    void skipTaskBar(platform::HWND window) override;

    std::vector<Call> calls;
    // Windows asked to stay off the task bar, in order.
    std::vector<platform::HWND> offTaskBar;
    int screenWidth = 1024;
    int screenHeight = 768;
    platform::TPoint cursor {100, 200};
    platform::LRESULT defWindowProcResult = 0;
};

// Message boxes, recorded and answered at once.
class FakeDialogs final : public platform::IDialogs {
public:
    struct Box {
        platform::HWND owner;
        std::string text;
        std::string caption;
        platform::UINT flags;
    };
    int messageBox(platform::HWND owner, const std::string& text, const std::string& caption,
                   platform::UINT flags) override;

    std::vector<Box> boxes;
    // Runs inside each box, as the events a box's message loop delivers would.
    std::function<void()> duringBox;
};

class FakeHelp final : public platform::IHelp {
public:
    struct Request {
        platform::HWND owner;
        std::string file;
        platform::UINT command;
        platform::DWORD data;
    };
    platform::BOOL winHelp(platform::HWND owner, const std::string& helpFile,
                           platform::UINT command, platform::DWORD data) override;

    std::vector<Request> requests;
};

// Shell opens, recorded; the result is preset.
class FakeShellOpen final : public platform::IShellOpen {
public:
    struct Call {
        platform::HWND owner;
        std::string operation;
        std::string file;
        std::string parameters;
        std::string directory;
        int showCommand;
    };
    platform::HINSTANCE shellExecute(platform::HWND owner, const std::string& operation,
                                     const std::string& file, const std::string& parameters,
                                     const std::string& directory, int showCommand) override;

    std::vector<Call> calls;
    // Stays in force for every call until the test changes it.
    platform::HINSTANCE result = platform::SE_OPENED;
    // Runs inside each call, as the shell call runs inside the click.
    std::function<void()> duringCall;
};

// The notification area, recorded: every call with a copy of the record as it was passed.
class FakeNotifyArea final : public platform::INotifyArea {
public:
    struct Call {
        platform::DWORD message;
        platform::NOTIFYICONDATA data;
        std::string tip() const;
    };
    struct MenuCall {
        platform::HWND window;
        platform::UINT id;
        // The pointer as passed, not a copy: it may be followed only while the menu's owner keeps
        // it alive.
        platform::TPopupMenu* menu;
    };

    platform::BOOL notifyIcon(platform::DWORD message,
                              const platform::NOTIFYICONDATA& data) override;
    void setEntryMenu(platform::HWND window, platform::UINT id,
                      platform::TPopupMenu* menu) override;

    // The messages of the calls, in order ("add", "modify", "delete").
    std::vector<std::string> sequence() const;

    std::vector<Call> calls;
    std::vector<MenuCall> menus;
    // Returned by every notifyIcon call. With FALSE_ the area refuses, yet the call is still
    // recorded.
    platform::BOOL result = platform::TRUE_;
};

// Mutex names held by "other processes" and the calls this process makes.
class FakeMutexes final : public platform::IMutexes {
public:
    // Logs the request, then answers in one of three ways. With fail set it returns 0 and the
    // error is ERROR_ACCESS_DENIED; a name in heldElsewhere gets a valid-looking handle with
    // ERROR_ALREADY_EXISTS; any other name gets a handle with error 0. The handle alone therefore
    // does not tell a caller that the name is taken; it must also ask lastError.
    platform::HANDLE createMutex(bool initialOwner, const std::string& name) override
    {
        created.push_back(name);
        initialOwners.push_back(initialOwner);
        if (fail) {
            m_error = platform::ERROR_ACCESS_DENIED;
            return 0;
        }
        // Set on success too, so an error from an earlier call does not linger. Names created
        // through this fake are not looked up, so creating one twice reports no conflict.
        m_error = heldElsewhere.count(name) ? platform::ERROR_ALREADY_EXISTS : 0;
        // Steps before returning: from 0x40 the first handle is 0x48 and the next 0x50, so handles
        // differ and a test can match them against closed.
        return nextHandle += 8;
    }
    // Tells of the latest createMutex; closeHandle leaves it alone.
    platform::DWORD lastError() const override { return m_error; }
    // Accepts any handle, even one never given out; the test has to compare the list itself.
    platform::BOOL closeHandle(platform::HANDLE handle) override
    {
        closed.push_back(handle);
        return platform::TRUE_;
    }

    // Presence of the name is what counts: the bool is not read, so an entry set to false is still
    // held.
    std::map<std::string, bool> heldElsewhere;
    bool fail = false;
    platform::HANDLE nextHandle = 0x40;
    std::vector<std::string> created;
    std::vector<bool> initialOwners;
    std::vector<platform::HANDLE> closed;

private:
    platform::DWORD m_error = 0;
};

// A display with windows in search order; records every call.
class FakeTopLevelWindows final : public platform::ITopLevelWindows {
public:
    struct Window {
        std::uint32_t id;
        std::string title;
        bool iconic = false;
    };

    // The first match in list order wins, so of two windows with matching titles the test decides
    // by order which is found.
    platform::HTOPWND findWindow(const std::string& title) override
    {
        calls.push_back("FindWindowA " + title);
        for (const Window& w : windows)
            if (platform::sameTitle(w.title, title))
                return platform::HTOPWND {w.id};
        return platform::NO_TOPWND;
    }
    // The new title is stored, so later searches go by it: once window 7 is renamed from A to B,
    // findWindow no longer finds it as A. An unknown id throws from find, after the call is
    // logged.
    platform::BOOL setWindowText(platform::HTOPWND window, const std::string& text) override
    {
        calls.push_back("SetWindowTextA " + idOf(window) + " " + text);
        find(window).title = text;
        return platform::TRUE_;
    }
    platform::BOOL isIconic(platform::HTOPWND window) override
    {
        calls.push_back("IsIconic " + idOf(window));
        return find(window).iconic ? platform::TRUE_ : platform::FALSE_;
    }
    // Logged without effect: the window's iconic field keeps its value, so isIconic answers the
    // same after a restore. The id is not checked against the list.
    platform::BOOL restore(platform::HTOPWND window) override
    {
        calls.push_back("ShowWindow " + idOf(window) + " SW_RESTORE");
        return platform::TRUE_;
    }
    platform::BOOL bringToTop(platform::HTOPWND window) override
    {
        calls.push_back("BringWindowToTop " + idOf(window));
        return platform::TRUE_;
    }

    std::vector<Window> windows;
    std::vector<std::string> calls;

private:
    // Ids are logged in decimal, so a query on window 7 reads "IsIconic 7".
    static std::string idOf(platform::HTOPWND w)
    {
        return std::to_string(static_cast<std::uint32_t>(w));
    }
    // Returns a reference into windows, which is good only until that vector changes size. An
    // unknown id throws, so a wrong handle fails the test at once instead of passing as a quiet
    // FALSE_.
    Window& find(platform::HTOPWND w)
    {
        for (Window& window : windows)
            if (window.id == static_cast<std::uint32_t>(w))
                return window;
        throw std::logic_error("no such window");
    }
};

// System queries answered with a preset machine, recorded.
class FakeSystemInfo final : public platform::ISystemInfo {
public:
    // Keeps the structure size the caller filled in, so a test can check that it was set before
    // the call. That field is read here and not overwritten.
    bool getVersion(platform::OSVERSIONINFO& info) override
    {
        calls.push_back("GetVersionExA");
        sizeGiven = info.dwOSVersionInfoSize;
        info.dwPlatformId = platformId;
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        info.dwBuildNumber = build;
        return true;
    }
    // Fills two fields; the others keep what the caller had in them.
    void getSystemInfo(platform::SYSTEM_INFO& info) override
    {
        calls.push_back("GetSystemInfo");
        info.dwNumberOfProcessors = processors;
        info.dwProcessorType = processorType;
    }
    void globalMemoryStatus(platform::MEMORYSTATUS& status) override
    {
        calls.push_back("GlobalMemoryStatus");
        status.dwTotalPhys = totalPhys;
        status.dwAvailPhys = availPhys;
    }

    // The example machine: Windows 95 4.0 build 950, one Pentium, 32 MB.
    platform::DWORD platformId = platform::VER_PLATFORM_WIN32_WINDOWS;
    platform::DWORD major = 4, minor = 0, build = 950;
    platform::DWORD processors = 1, processorType = platform::PROCESSOR_INTEL_PENTIUM;
    // 32 * 1024 * 1024 bytes in all and 1024 * 1024 available; 64 bits leave room to preset more
    // than 4 GB.
    std::uint64_t totalPhys = 33554432, availPhys = 1048576;
    // Remains 0 until getVersion is called.
    platform::DWORD sizeGiven = 0;
    std::vector<std::string> calls;
};

// A machine without a registry: nothing opens.
class NoRegistry final : public platform::IRegistry {
public:
    // The result is cleared as well as the error returned, so the caller is not left with a stale
    // key.
    platform::LONG createKey(platform::HKEY, const std::string&, platform::DWORD, platform::DWORD,
                             platform::HKEY* result) override
    {
        *result = 0;
        return platform::ERROR_FILE_NOT_FOUND;
    }
    platform::LONG openKey(platform::HKEY, const std::string&, platform::DWORD,
                           platform::HKEY* result) override
    {
        *result = 0;
        return platform::ERROR_FILE_NOT_FOUND;
    }
    // Type, data and size are left untouched, so the caller's own defaults survive.
    platform::LONG queryValue(platform::HKEY, const std::string&, platform::DWORD*, platform::BYTE*,
                              platform::DWORD*) override
    {
        return platform::ERROR_FILE_NOT_FOUND;
    }
    // No key was ever opened here, so no handle can be valid to close.
    platform::LONG closeKey(platform::HKEY) override { return platform::ERROR_INVALID_HANDLE; }
};

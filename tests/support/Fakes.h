#pragma once
// Recording fakes of the platform backends, shared by the tests.

#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/NotifyArea.h"
#include "platform/ShellOpen.h"
#include "platform/Windows.h"

#include <functional>
#include <string>
#include <vector>

// Window-management calls, recorded; the screen is a fixed size.
class FakeWindowing final : public platform::IWindowing {
public:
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

    std::vector<Call> calls;
    int screenWidth = 1024;
    int screenHeight = 768;
    platform::TPoint cursor{100, 200};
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
    platform::BOOL winHelp(platform::HWND owner, const std::string& helpFile, platform::UINT command,
                           platform::DWORD data) override;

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
    platform::BOOL result = platform::TRUE_;
};

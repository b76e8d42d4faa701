#pragma once
// Message boxes (MessageBoxA), also used by the application's error report.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <memory>
#include <string>

namespace platform {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr int IDOK = 1;

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Shows a modal box with an OK button and waits until it is closed.
    virtual int messageBox(HWND owner, const std::string& text, const std::string& caption,
                           UINT flags) = 0;
};

// QMessageBox.
std::unique_ptr<IDialogs> MakeQtDialogs();

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT flags);

} // namespace platform

#pragma once
// The forms library's clipboard object, over the desktop clipboard Qt gives the program.

#include <string>

namespace platform {

class TClipboard {
public:
    TClipboard() = default;
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    // Plain text; setting it replaces whatever the clipboard held.
    std::string AsText() const;
    void SetAsText(const std::string& text);
};

// The program's clipboard object. Without a GUI application there is no clipboard: text
// set is dropped and the text read is empty.
TClipboard* Clipboard();

} // namespace platform

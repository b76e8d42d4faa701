#pragma once
// Named resources of the program (LoadIconA, LoadCursorA): a table from name to images,
// filled at start-up from the pixel rules in resources/. No image files.

#include "platform/base/Types.h"

#include <QImage>

#include <string>
#include <vector>

namespace platform {

// The program's own module.
constexpr HINSTANCE HInstance = 1;

struct IconResource {
    std::vector<QImage> images; // in the group's order, e.g. 16 x 16 then 32 x 32
};

struct CursorResource {
    QImage image; // ARGB32: transparent where the mask says so
    int hotX = 0;
    int hotY = 0;
};

void RegisterIconResource(const std::string& name, IconResource icon);
void RegisterCursorResource(const std::string& name, CursorResource cursor);

// A handle for the named resource (the same handle on every call), or 0 when the program
// holds no resource of that name. Names match without regard to case.
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);

// The images behind a handle; nullptr for 0 or an unknown handle.
const IconResource* iconResource(HICON icon);
const CursorResource* cursorResource(HCURSOR cursor);
// The name a handle was loaded by (empty for an unknown handle).
std::string iconName(HICON icon);
// Every icon the program holds, in the order registered.
std::vector<HICON> iconHandles();

// The forms library's icon object: holds one icon image (a handle), or none.
class TIcon {
public:
    TIcon() = default;
    HICON Handle() const { return m_handle; }
    void SetHandle(HICON handle) { m_handle = handle; }
    bool Empty() const { return m_handle == 0; }
    void Assign(const TIcon* source) { m_handle = source ? source->m_handle : 0; }

private:
    HICON m_handle = 0;
};

} // namespace platform

/*
 * Keeps the icons and cursors in two tables that grow by registration and are searched by name on
 * loading. A load gives a number, which the lookup functions check against the table's size before
 * they use it. Entries are not removed, so a number stays good, but a pointer from iconResource or
 * cursorResource may dangle once another name is registered and the vector grows.
 */
#include "Resources.h"

#include "platform/base/SysUtils.h"

#include <algorithm>
#include <map>

namespace platform {

namespace {

struct IconEntry {
    std::string name;
    IconResource icon;
};

struct CursorEntry {
    std::string name;
    CursorResource cursor;
};

// Handles are 1-based indexes; a name keeps its handle when registered again.
std::vector<IconEntry>& icons()
{
    // Made on first call, so registration from another file's static initializers finds it ready.
    static std::vector<IconEntry> table;
    return table;
}

std::vector<CursorEntry>& cursors()
{
    static std::vector<CursorEntry> table;
    return table;
}

template <class Table> std::uintptr_t find(const Table& table, const std::string& name)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (SameTextAscii(table[i].name, name))
            return i + 1;
    // Zero is free to mean "not found" because the first entry gives 1.
    return 0;
}

} // namespace

void RegisterIconResource(const std::string& name, IconResource icon)
{
    if (const auto h = find(icons(), name))
        icons()[h - 1].icon = std::move(icon);
    else
        icons().push_back({UpperCaseAscii(name), std::move(icon)});
}

void RegisterCursorResource(const std::string& name, CursorResource cursor)
{
    if (const auto h = find(cursors(), name))
        cursors()[h - 1].cursor = std::move(cursor);
    else
        cursors().push_back({UpperCaseAscii(name), std::move(cursor)});
}

HICON LoadIconA(HINSTANCE instance, const char* name)
{
    if (instance != HInstance || !name)
        return 0;
    return find(icons(), name);
}

HCURSOR LoadCursorA(HINSTANCE instance, const char* name)
{
    if (instance != HInstance || !name)
        return 0;
    return find(cursors(), name);
}

const IconResource* iconResource(HICON icon)
{
    return icon >= 1 && icon <= icons().size() ? &icons()[icon - 1].icon : nullptr;
}

const CursorResource* cursorResource(HCURSOR cursor)
{
    return cursor >= 1 && cursor <= cursors().size() ? &cursors()[cursor - 1].cursor : nullptr;
}

std::string iconName(HICON icon)
{
    // The name comes back in upper case, as stored when first registered.
    return icon >= 1 && icon <= icons().size() ? icons()[icon - 1].name : std::string();
}

std::vector<HICON> iconHandles()
{
    std::vector<HICON> handles(icons().size());
    for (std::size_t i = 0; i < handles.size(); ++i)
        handles[i] = i + 1;
    return handles;
}

} // namespace platform

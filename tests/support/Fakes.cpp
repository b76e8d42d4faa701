/*
 * The backend calls here append a record to a public list and return a fixed or preset answer,
 * without reaching a real desktop. The hooks duringBox and duringCall run after the recording and
 * before the return, so a test can act while the call is still open. FakeNotifyArea's tip and
 * sequence turn its records into plain strings for comparison.
 */
#include "support/Fakes.h"

#include <cstring>

using namespace platform;

BOOL FakeWindowing::showWindow(HWND window, int command)
{
    calls.push_back({"ShowWindow", window, command, 0});
    return TRUE_;
}

int FakeWindowing::getSystemMetrics(int index)
{
    calls.push_back({"GetSystemMetrics", 0, index, 0});
    // An index other than the two screen sizes yields 0.
    return index == SM_CXSCREEN ? screenWidth : index == SM_CYSCREEN ? screenHeight : 0;
}

BOOL FakeWindowing::setWindowPos(HWND window, HWND insertAfter, int, int, int, int, UINT flags)
{
    // Position and size are not recorded; a test can check just the window order and the flags.
    calls.push_back({"SetWindowPos", window, static_cast<long long>(insertAfter), flags});
    return TRUE_;
}

BOOL FakeWindowing::setForegroundWindow(HWND window)
{
    calls.push_back({"SetForegroundWindow", window, 0, 0});
    return TRUE_;
}

BOOL FakeWindowing::getCursorPos(TPoint* point)
{
    calls.push_back({"GetCursorPos", 0, 0, 0});
    *point = cursor;
    return TRUE_;
}

LRESULT FakeWindowing::defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The two parameters are logged as their sum: wParam 1 with lParam 2 gives 3, as does 2 with
    // 1.
    calls.push_back({"DefWindowProcA", window, message, static_cast<long long>(wParam + lParam)});
    return defWindowProcResult;
}

void FakeWindowing::skipTaskBar(HWND window) { offTaskBar.push_back(window); }

int FakeDialogs::messageBox(HWND owner, const std::string& text, const std::string& caption,
                            UINT flags)
{
    boxes.push_back({owner, text, caption, flags});
    // This box is already in the list, so one opened by the callback is recorded after it.
    if (duringBox)
        duringBox();
    return IDOK;
}

BOOL FakeHelp::winHelp(HWND owner, const std::string& helpFile, UINT command, DWORD data)
{
    requests.push_back({owner, helpFile, command, data});
    return TRUE_;
}

HINSTANCE FakeShellOpen::shellExecute(HWND owner, const std::string& operation,
                                      const std::string& file, const std::string& parameters,
                                      const std::string& directory, int showCommand)
{
    calls.push_back({owner, operation, file, parameters, directory, showCommand});
    if (duringCall)
        duringCall();
    return result;
}

std::string FakeNotifyArea::Call::tip() const
{
    // The length is bounded by the array, so a tip that fills szTip without a closing zero is read
    // whole and no further.
    return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip));
}

BOOL FakeNotifyArea::notifyIcon(DWORD message, const NOTIFYICONDATA& data)
{
    calls.push_back({message, data});
    return result;
}

void FakeNotifyArea::setEntryMenu(HWND window, UINT id, TPopupMenu* menu)
{
    menus.push_back({window, id, menu});
}

std::vector<std::string> FakeNotifyArea::sequence() const
{
    std::vector<std::string> names;
    for (const Call& call : calls)
        names.push_back(call.message == NIM_ADD      ? "add"
                        : call.message == NIM_MODIFY ? "modify"
                        : call.message == NIM_DELETE ? "delete"
                                                     : "other");
    return names;
}

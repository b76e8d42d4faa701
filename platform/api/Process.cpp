/*
 * Asks Qt for the program's path once an application object exists, and reads the process's own
 * link before that.
 */
#include "Process.h"

#include <QCoreApplication>

#include <unistd.h>

#include <climits>

namespace platform {

std::string ProgramFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path silently, so a full buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return {};
    return std::string(path, static_cast<std::size_t>(length));
}

} // namespace platform

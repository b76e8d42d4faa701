#pragma once
// The program's 8-bit text as Qt's text.

#include "platform/base/SysUtils.h"

#include <QString>

#include <cstring>
#include <string_view>

namespace platform {

// As QString::fromLocal8Bit, up to the first NUL. Plain ASCII, all of the program's own
// texts, is the same in every 8-bit encoding and is taken as it is: the tray's tooltip and
// the chart's caption change with every sample, and the locale's converter cost each of
// them about 700 instructions.
inline QString localText(const char* text)
{
    const std::string_view bytes(text, std::strlen(text));
    const auto length = static_cast<qsizetype>(bytes.size());
    return IsAscii(bytes) ? QString::fromLatin1(text, length)
                          : QString::fromLocal8Bit(text, length);
}

} // namespace platform

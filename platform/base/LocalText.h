#pragma once
// The program's 8-bit text as Qt's text.

#include <QString>

#include <cstring>

namespace platform {

// As QString::fromLocal8Bit, up to the first NUL. Plain ASCII, all of the program's own
// texts, is the same in every 8-bit encoding and is taken as it is: the tray's tooltip and
// the chart's caption change with every sample, and the locale's converter cost each of
// them about 700 instructions.
inline QString localText(const char* text)
{
    const auto length = static_cast<qsizetype>(std::strlen(text));
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return QString::fromLocal8Bit(text, length);
    return QString::fromLatin1(text, length);
}

} // namespace platform

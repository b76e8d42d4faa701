#include "Options.h"

std::string ZeroPad(std::uint16_t Value, std::uint8_t Width)
{
    const std::string text = "0000000" + std::to_string(Value);
    if (Width >= text.size())
        return text;
    return text.substr(text.size() - Width);
}

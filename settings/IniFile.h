#pragma once
// TIniFile: the settings file, one private-profile call per read or write. The object holds
// only the file name; nothing is cached or buffered.

#include "Keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TIniFile final {
public:
    explicit TIniFile(std::string FileName);

    const std::string& FileName() const { return m_fileName; }

    // At most 1023 characters of the value; Default when the file, section or key is missing.
    std::string ReadText(const std::string& Section, const std::string& Key,
                         const std::string& Default) const;
    // Raises platform::EIniFileException("Unable to write to " + FileName) on failure.
    void WriteText(const std::string& Section, const std::string& Key, const std::string& Value);

    // Default when the value is missing or is not a whole number (see settings::ParseInt).
    std::int32_t ReadInt(const std::string& Section, const std::string& Key,
                         std::int32_t Default) const;
    void WriteInt(const std::string& Section, const std::string& Key, std::int32_t Value);

    // Any nonzero number is true.
    bool ReadFlag(const std::string& Section, const std::string& Key, bool Default) const;
    void WriteFlag(const std::string& Section, const std::string& Key, bool Value);

    // The same through the key table.
    std::int32_t Read(const settings::IntKey& key) const
    {
        return ReadInt(key.section, key.name, key.defaultValue);
    }
    bool Read(const settings::FlagKey& key) const
    {
        return ReadFlag(key.section, key.name, key.defaultValue);
    }
    std::int32_t Read(const settings::PlaceKey& key, std::int32_t defaultValue) const
    {
        return ReadInt(key.section, key.name, defaultValue);
    }
    void Write(const settings::IntKey& key, std::int32_t value)
    {
        WriteInt(key.section, key.name, value);
    }
    void Write(const settings::PlaceKey& key, std::int32_t value)
    {
        WriteInt(key.section, key.name, value);
    }
    void Write(const settings::FlagKey& key, bool value)
    {
        WriteFlag(key.section, key.name, value);
    }

private:
    std::string m_fileName;
};

namespace settings {

// The number parse of ReadInt: "0x"/"0X" in front of a text longer than two characters
// counts as "$"; then leading spaces, and either an optional sign with decimal digits in
// the 32-bit range, or "$" with at most 8 significant hex digits taken as a 32-bit pattern.
// Nothing may follow the digits. Nothing when the text is not such a number.
std::optional<std::int32_t> ParseInt(std::string_view text);

} // namespace settings

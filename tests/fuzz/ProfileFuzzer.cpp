// libFuzzer target: any bytes as a settings file. Reading must not crash and must keep to
// the 1023-character rule; a write of a well-formed value must always succeed, read back as
// written, and leave every other key reading as before. A byte-order mark in front changes
// nothing but itself.

#include "platform/api/PrivateProfile.h"
#include "settings/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Serves one text whatever file name is asked for, so the fuzzer's bytes are what the code under
// test reads as its settings file.
class MemoryProfile final : public platform::IPrivateProfile {
public:
    std::optional<std::string> readString(const std::string& section, const std::string& key,
                                          const std::string&) override
    {
        return platform::profile::findValue(text, section, key);
    }
    bool writeString(const std::string& section, const std::string& key, const std::string& value,
                     const std::string&) override
    {
        // setValue works on a copy and returns nothing when it refuses; text is then left as it
        // was and the caller gets false.
        const auto updated = platform::profile::setValue(text, section, key, value);
        if (updated)
            text = *updated;
        return updated.has_value();
    }
    std::string text;
};

struct Probe {
    const char* section;
    const char* key;
};

// The five keys all differ, which the untouched-key check below relies on. Some names are in
// another letter case.
constexpr Probe kProbes[] = {{"Settings", "Frequency"},
                             {"Settings", "Style"},
                             {"settings", "ALWAYSONTOP"},
                             {"Desktop", "Height"},
                             {"Desktop", "Top"}};

// Aborts instead of using assert, which NDEBUG builds drop; libFuzzer reports the abort as a crash
// and keeps the input.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built from pointer and size, so zero bytes inside the input stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)settings::ParseInt(text);

    MemoryProfile memory;
    memory.text = text;
    platform::ScopedBackend<platform::IPrivateProfile> scope(memory);
    TIniFile ini("QUORVANE.INI");
    for (const Probe& p : kProbes) {
        check(ini.ReadText(p.section, p.key, "").size() <= 1023);
        (void)ini.ReadInt(p.section, p.key, 3);
        (void)ini.ReadFlag(p.section, p.key, true);
    }

    // Each probe writes into the original text, not into the previous probe's result, so a failure
    // points to a single write.
    for (const Probe& p : kProbes) {
        const auto written = platform::profile::setValue(text, p.section, p.key, "-42");
        check(written.has_value());
        check(platform::profile::findValue(*written, p.section, p.key) == "-42");
        for (const Probe& other : kProbes) {
            // Skips the key just written; its value is meant to change.
            if (std::string(other.key) != p.key)
                check(platform::profile::findValue(*written, other.section, other.key) ==
                      platform::profile::findValue(text, other.section, other.key));
        }
    }

    const std::string bom = "\xEF\xBB\xBF";
    // An input that already starts with the mark is left out, as prefixing it would give two
    // marks.
    if (text.compare(0, bom.size(), bom) != 0) {
        for (const Probe& p : kProbes) {
            check(platform::profile::findValue(bom + text, p.section, p.key) ==
                  platform::profile::findValue(text, p.section, p.key));
            const auto plain = platform::profile::setValue(text, p.section, p.key, "7");
            // An empty optional never equals a string, so a refused write aborts here too.
            check(platform::profile::setValue(bom + text, p.section, p.key, "7") == bom + *plain);
        }
    }

    memory.text = text;
    ini.WriteInt("Settings", "Frequency", 4);
    ini.WriteFlag("Desktop", "Top", true);
    // The defaults differ from the written values (3 against 4, 0 against 1), so a lost write
    // cannot pass as a default. The flag true must read back as the integer 1.
    check(ini.ReadInt("Settings", "Frequency", 3) == 4);
    check(ini.ReadInt("Desktop", "Top", 0) == 1);
    return 0;
}

/*
 * Answers profile reads and writes from the text stored in files under the given name. Calls are
 * logged before anything can fail, so refused writes appear in calls as well.
 */
#include "support/FakeProfile.h"

std::optional<std::string> FakePrivateProfile::readString(const std::string& section,
                                                          const std::string& key,
                                                          const std::string& fileName)
{
    calls.push_back({"read", section, key, "", fileName});
    const auto it = files.find(fileName);
    if (it == files.end())
        return std::nullopt;
    return platform::profile::findValue(it->second, section, key);
}

bool FakePrivateProfile::writeString(const std::string& section, const std::string& key,
                                     const std::string& value, const std::string& fileName)
{
    calls.push_back({"write", section, key, value, fileName});
    // Only successful writes count: with a limit of 2 the third write is refused, with 0 the very
    // first.
    if (failWritesAfter && m_writes >= *failWritesAfter)
        return false;
    // The index operator adds an empty text for an unknown name, so a first write needs no
    // prepared file.
    const std::optional<std::string> updated =
        platform::profile::setValue(files[fileName], section, key, value);
    if (!updated)
        return false;
    files[fileName] = *updated;
    ++m_writes;
    return true;
}

std::vector<std::string> FakePrivateProfile::keysOf(const std::string& op) const
{
    std::vector<std::string> out;
    for (const Call& c : calls) {
        if (c.op == op)
            out.push_back(c.section + "/" + c.key);
    }
    return out;
}

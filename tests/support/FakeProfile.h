#pragma once
// Private-profile calls served from texts in memory, recorded in call order. Uses the real
// INI text layer, so what a test puts in a "file" reads as the real file would.

#include "platform/api/PrivateProfile.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class FakePrivateProfile final : public platform::IPrivateProfile {
public:
    struct Call {
        std::string op; // "read" or "write"
        std::string section;
        std::string key;
        std::string value; // written value; empty for reads
        std::string fileName;
        bool operator==(const Call&) const = default;
    };

    std::optional<std::string> readString(const std::string& section, const std::string& key,
                                          const std::string& fileName) override;
    bool writeString(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& fileName) override;

    // "section/key" of each call, in order; handy for order checks.
    std::vector<std::string> keysOf(const std::string& op) const;

    std::map<std::string, std::string> files; // file name -> INI text
    std::vector<Call> calls;
    // Writes fail (return false, file unchanged) once this many have succeeded.
    std::optional<int> failWritesAfter;

private:
    int m_writes = 0;
};

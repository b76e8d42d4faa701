#pragma once
// The INI text codec of the settings files: reading a value from the text and setting one in
// it. Free of files, so the file backend, the fakes and the fuzzer share it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::profile {

// First value of key in the first section named section that holds it. Lines end in LF or
// CRLF; blanks around names and values are dropped; ";" and "#" lines are comments; a "["
// line without "]" is not a header. A UTF-8 byte-order mark at the start is not part of the
// first line. Section and key names match without regard to (ASCII) case.
std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The text with key set to value: the first such key is changed in place, a missing key is
// added after the last entry of the first such section, a missing section is added at the end.
// Every other byte, a byte-order mark included, stays as it was. Nothing when a name or the
// value could not be stored as one line that reads back the same (line breaks, NUL, "=" or "]"
// in a name, outer blanks).
std::optional<std::string> setValue(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view value);

// Names hashed and compared without regard to ASCII case.
struct NoCaseHash {
    std::size_t operator()(std::string_view s) const;
};
struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const;
};

// One parse of a profile text: the first value of each key of each section, and where a new
// key of each section goes. It views the text, which must outlive it unchanged. A file
// backend keeps one per state of its file, so a run of reads and writes parses once.
class Index {
public:
    explicit Index(std::string_view text);

    // As findValue and setValue.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;
    std::optional<std::string> set(std::string_view section, std::string_view key,
                                   std::string_view value) const;

private:
    struct Name {
        std::string_view section;
        std::string_view key;
    };
    struct NameHash {
        std::size_t operator()(const Name& n) const
        {
            return NoCaseHash()(n.section) * 31 + NoCaseHash()(n.key);
        }
    };
    struct NameEqual {
        bool operator()(const Name& a, const Name& b) const
        {
            return NoCaseEqual()(a.section, b.section) && NoCaseEqual()(a.key, b.key);
        }
    };
    struct Entry {
        std::string_view value;
        std::size_t valueBegin; // just past the "="
        std::size_t contentEnd;
    };

    // The three ways of setting a value.
    std::string withValueReplaced(const Entry& entry, std::string_view value) const;
    std::string withLineInserted(std::size_t at, std::string_view line) const;
    std::string withSectionAppended(std::string_view section, std::string_view line) const;

    std::string_view m_text;
    std::size_t m_body = 0; // past a byte-order mark
    std::string_view m_eol = "\n";
    bool m_endsInText = false; // the last line is not blank: a new section needs a blank line
    std::unordered_map<Name, Entry, NameHash, NameEqual> m_entries;
    // Past the last non-blank line of the first section of each name.
    std::unordered_map<std::string_view, std::size_t, NoCaseHash, NoCaseEqual> m_sectionEnds;
};

} // namespace platform::profile

#include "ProfileText.h"

#include "platform/base/SysUtils.h"

#include <algorithm>

namespace platform::profile {

namespace {

std::string_view trim(std::string_view s) { return TrimView(s, TrimSet::SpaceAndTab); }

enum class Kind { Blank, Comment, Header, Entry, Other };

struct Line {
    std::size_t begin = 0;      // first byte
    std::size_t contentEnd = 0; // end of the text before CR/LF
    std::size_t end = 0;        // past the line break, if any
    Kind kind = Kind::Other;
    std::string_view name;  // section name of a header, key of an entry
    std::string_view value; // value of an entry
    std::size_t equals = 0; // offset of "=" in an entry
};

// Calls visit with each line of text from pos on. No list of lines is built: a file of
// millions of empty lines costs no memory.
template <class Visit> void forEachLine(std::string_view text, std::size_t pos, Visit&& visit)
{
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t nl = text.find('\n', pos);
        line.end = nl == std::string_view::npos ? text.size() : nl + 1;
        line.contentEnd = nl == std::string_view::npos ? text.size() : nl;
        if (line.contentEnd > line.begin && text[line.contentEnd - 1] == '\r')
            --line.contentEnd;
        pos = line.end;

        const std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
        const std::string_view trimmed = trim(content);
        if (trimmed.empty()) {
            line.kind = Kind::Blank;
        } else if (trimmed.front() == ';' || trimmed.front() == '#') {
            line.kind = Kind::Comment;
        } else if (trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            if (close != std::string_view::npos) {
                line.kind = Kind::Header;
                line.name = trim(trimmed.substr(1, close - 1));
            }
        } else if (const std::size_t eq = content.find('='); eq != std::string_view::npos) {
            const std::string_view key = trim(content.substr(0, eq));
            if (!key.empty()) {
                line.kind = Kind::Entry;
                line.name = key;
                line.value = trim(content.substr(eq + 1));
                line.equals = line.begin + eq;
            }
        }
        visit(line);
    }
}

bool hasBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What ends an unended last line: a bare CR only needs its LF.
std::string_view endLine(std::string_view text, std::string_view eol)
{
    return (!text.empty() && text.back() == '\r') ? "\n" : eol;
}

// Editors that save UTF-8 "with BOM" put one before the first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether a name or value can be stored as one line that reads back the same.
bool storable(std::string_view section, std::string_view key, std::string_view value)
{
    if (section.empty() || hasBreakOrNul(section) || trim(section) != section ||
        section.find(']') != std::string_view::npos)
        return false;
    if (key.empty() || hasBreakOrNul(key) || trim(key) != key ||
        key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '#' ||
        key.front() == '[')
        return false;
    return !hasBreakOrNul(value) && trim(value) == value;
}

} // namespace

std::size_t NoCaseHash::operator()(std::string_view s) const
{
    std::size_t h = 14695981039346656037ull;
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
    return h;
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const
{
    return SameTextAscii(a, b);
}

Index::Index(std::string_view text) : m_text(text)
{
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        m_body = kByteOrderMark.size();
    const std::size_t firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r')
        m_eol = "\r\n";

    std::optional<std::string_view> section;
    std::size_t* sectionEnd = nullptr; // of the current section, when it is the first of its name
    forEachLine(text, m_body, [&](const Line& line) {
        m_endsInText = line.kind != Kind::Blank;
        if (line.kind == Kind::Header) {
            section = line.name;
            const auto [it, first] = m_sectionEnds.try_emplace(line.name, line.end);
            sectionEnd = first ? &it->second : nullptr;
            return;
        }
        if (line.kind == Kind::Blank)
            return;
        if (sectionEnd)
            *sectionEnd = line.end;
        if (line.kind == Kind::Entry && section)
            m_entries.try_emplace(Name {*section, line.name},
                                  Entry {line.value, line.equals + 1, line.contentEnd});
    });
}

std::optional<std::string_view> Index::find(std::string_view section, std::string_view key) const
{
    const auto it = m_entries.find(Name {section, key});
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.value;
}

std::optional<std::string> Index::set(std::string_view section, std::string_view key,
                                      std::string_view value) const
{
    if (!storable(section, key, value))
        return std::nullopt;
    if (const auto it = m_entries.find(Name {section, key}); it != m_entries.end())
        return withValueReplaced(it->second, value);
    const std::string line = std::string(key) + "=" + std::string(value) + std::string(m_eol);
    if (const auto it = m_sectionEnds.find(section); it != m_sectionEnds.end())
        return withLineInserted(it->second, line);
    return withSectionAppended(section, line);
}

// An existing key: only its value changes, the name stays as spelt in the file.
std::string Index::withValueReplaced(const Entry& entry, std::string_view value) const
{
    std::string out(m_text.substr(0, entry.valueBegin));
    out += value;
    out += m_text.substr(entry.contentEnd);
    return out;
}

// A missing key in an existing section: after the section's last non-blank line, at.
std::string Index::withLineInserted(std::size_t at, std::string_view line) const
{
    std::string out(m_text.substr(0, at));
    if (m_text[at - 1] != '\n') // the last line, unended
        out += endLine(out, m_eol);
    out += line;
    out += m_text.substr(at);
    return out;
}

// A missing section: at the end of the file, after a blank line.
std::string Index::withSectionAppended(std::string_view section, std::string_view line) const
{
    std::string out(m_text);
    if (m_text.size() > m_body && out.back() != '\n')
        out += endLine(out, m_eol);
    if (m_endsInText)
        out += m_eol;
    out += "[";
    out += section;
    out += "]";
    out += m_eol;
    out += line;
    return out;
}

std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key)
{
    const std::optional<std::string_view> value = Index(text).find(section, key);
    if (!value)
        return std::nullopt;
    return std::string(*value);
}

std::optional<std::string> setValue(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view value)
{
    return Index(text).set(section, key, value);
}

} // namespace platform::profile

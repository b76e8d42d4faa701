#include "PrivateProfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace profile {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

enum class Kind { Blank, Comment, Header, Entry, Other };

struct Line {
    std::size_t begin = 0;    // first byte
    std::size_t contentEnd = 0; // end of the text before CR/LF
    std::size_t end = 0;      // past the line break, if any
    Kind kind = Kind::Other;
    std::string_view name;    // section name of a header, key of an entry
    std::string_view value;   // value of an entry
    std::size_t equals = 0;   // offset of "=" in an entry
};

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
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
        lines.push_back(line);
    }
    return lines;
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

} // namespace

std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key)
{
    bool inSection = false;
    for (const Line& line : splitLines(text)) {
        if (line.kind == Kind::Header)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == Kind::Entry && sameName(line.name, key))
            return std::string(line.value);
    }
    return std::nullopt;
}

std::optional<std::string> setValue(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view value)
{
    // Refuse what would not read back as written, or would spill into other lines.
    if (section.empty() || hasBreakOrNul(section) || trim(section) != section ||
        section.find(']') != std::string_view::npos)
        return std::nullopt;
    if (key.empty() || hasBreakOrNul(key) || trim(key) != key ||
        key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '#' ||
        key.front() == '[')
        return std::nullopt;
    if (hasBreakOrNul(value) || trim(value) != value)
        return std::nullopt;

    const std::vector<Line> lines = splitLines(text);
    const std::size_t firstBreak = text.find('\n');
    const std::string_view eol =
        (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r')
            ? "\r\n"
            : "\n";

    // An existing key: change only its value, keeping the name as spelt in the file.
    bool inSection = false;
    for (const Line& line : lines) {
        if (line.kind == Kind::Header) {
            inSection = sameName(line.name, section);
        } else if (inSection && line.kind == Kind::Entry && sameName(line.name, key)) {
            std::string out(text.substr(0, line.equals + 1));
            out += value;
            out += text.substr(line.contentEnd);
            return out;
        }
    }

    const std::string entry = std::string(key) + "=" + std::string(value) + std::string(eol);

    // A missing key in an existing section: after the section's last non-blank line.
    std::optional<std::size_t> header;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Header && sameName(lines[i].name, section)) {
            header = i;
            break;
        }
    }
    if (header) {
        std::size_t last = *header;
        for (std::size_t i = *header + 1; i < lines.size() && lines[i].kind != Kind::Header; ++i) {
            if (lines[i].kind != Kind::Blank)
                last = i;
        }
        const Line& after = lines[last];
        std::string out(text.substr(0, after.end));
        if (text[after.end - 1] != '\n') // the last line, unended
            out += endLine(out, eol);
        out += entry;
        out += text.substr(after.end);
        return out;
    }

    // A missing section: at the end of the file, after a blank line.
    std::string out(text);
    if (!out.empty() && out.back() != '\n')
        out += endLine(out, eol);
    if (!lines.empty() && lines.back().kind != Kind::Blank)
        out += eol;
    out += "[";
    out += section;
    out += "]";
    out += eol;
    out += entry;
    return out;
}

} // namespace profile

namespace {

// Larger files are not settings files: reads give defaults, writes refuse.
constexpr off_t kMaxProfileSize = 64 * 1024 * 1024;

enum class ReadResult { Ok, Missing, Failed };

// Reads a regular file whole. O_NONBLOCK keeps a FIFO in its place from hanging us.
ReadResult readFile(const std::string& path, std::string& out, struct stat* info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProfileSize) {
        ::close(fd);
        return ReadResult::Failed;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || static_cast<off_t>(out.size()) + n > kMaxProfileSize) {
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (info)
        *info = st;
    return ReadResult::Ok;
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates dir and its missing parents, private to the user.
bool makeDirectories(const std::string& dir)
{
    if (dir.empty())
        return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(dir.substr(0, slash)))
        return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void syncDirectory(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string defaultProfileDirectory()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/quorvane";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/quorvane";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir) + "/.config/quorvane";
    return ".config/quorvane";
}

FileProfile::FileProfile(std::string directory) : m_directory(std::move(directory)) {}

std::string FileProfile::pathFor(const std::string& fileName) const
{
    if (!fileName.empty() && fileName.front() == '/')
        return fileName;
    return m_directory + "/" + fileName;
}

std::optional<std::string> FileProfile::readString(const std::string& section,
                                                   const std::string& key,
                                                   const std::string& fileName)
{
    std::string text;
    if (readFile(pathFor(fileName), text, nullptr) != ReadResult::Ok)
        return std::nullopt;
    return profile::findValue(text, section, key);
}

bool FileProfile::writeString(const std::string& section, const std::string& key,
                              const std::string& value, const std::string& fileName)
{
    if (fileName.empty() || fileName.back() == '/')
        return false;
    std::string target = pathFor(fileName);

    // A link (say, into a dotfiles repository) stays a link: write where it points.
    struct stat linkInfo {};
    if (::lstat(target.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (!real)
            return false;
        target = real;
        std::free(real);
    }
    const std::string dir = directoryOf(target);
    if (!makeDirectories(dir))
        return false;

    std::string text;
    struct stat info {};
    const ReadResult existing = readFile(target, text, &info);
    if (existing == ReadResult::Failed)
        return false;
    // The rename would replace a file the user made read-only; honour the mark (also for root).
    if (existing == ReadResult::Ok &&
        ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        return false;

    const std::optional<std::string> updated = profile::setValue(text, section, key, value);
    if (!updated)
        return false;

    std::string tempPath = dir + "/." + baseName(target) + ".XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    if (existing == ReadResult::Ok) {
        ok = ::fchmod(fd, info.st_mode & 07777) == 0;
        if (ok && ::geteuid() == 0 && ::fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Best effort: the file stays root's, with the old permissions.
        }
    } else {
        ok = ::fchmod(fd, 0600) == 0;
    }
    ok = ok && writeAll(fd, *updated) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeRename && !beforeRename(tempPath))
        ok = false;
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    syncDirectory(dir);
    return true;
}

IPrivateProfile& IPrivateProfile::fallback()
{
    static FileProfile files(defaultProfileDirectory());
    return files;
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* returned, DWORD size, const char* fileName)
{
    if (!returned || size == 0)
        return 0;
    std::optional<std::string> value;
    if (section && key && fileName)
        value = Backend<IPrivateProfile>::get().readString(section, key, fileName);
    const std::string text = value ? *value : std::string(defaultText ? defaultText : "");
    const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(returned, text.data(), count);
    returned[count] = '\0';
    return static_cast<DWORD>(count);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName)
{
    if (!section || !key || !value || !fileName)
        return FALSE_;
    return Backend<IPrivateProfile>::get().writeString(section, key, value, fileName) ? TRUE_
                                                                                        : FALSE_;
}

} // namespace platform

#include "PrivateProfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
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

struct NoCaseHash {
    std::size_t operator()(std::string_view s) const
    {
        std::size_t h = 14695981039346656037ull;
        for (const char c : s)
            h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
        return h;
    }
};

struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const { return sameName(a, b); }
};

} // namespace

// One parse of a profile text: the first value of each key of each section, and where a new
// key of each section goes. It views the text, which must outlive it unchanged.
class Index {
public:
    explicit Index(std::string_view text);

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
            return sameName(a.section, b.section) && sameName(a.key, b.key);
        }
    };
    struct Entry {
        std::string_view value;
        std::size_t valueBegin; // just past the "="
        std::size_t contentEnd;
    };

    std::string_view m_text;
    std::size_t m_body = 0; // past a byte-order mark
    std::string_view m_eol = "\n";
    bool m_endsInText = false; // the last line is not blank: a new section needs a blank line
    std::unordered_map<Name, Entry, NameHash, NameEqual> m_entries;
    // Past the last non-blank line of the first section of each name.
    std::unordered_map<std::string_view, std::size_t, NoCaseHash, NoCaseEqual> m_sectionEnds;
};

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
            m_entries.try_emplace(Name{*section, line.name},
                                  Entry{line.value, line.equals + 1, line.contentEnd});
    });
}

std::optional<std::string_view> Index::find(std::string_view section, std::string_view key) const
{
    const auto it = m_entries.find(Name{section, key});
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.value;
}

std::optional<std::string> Index::set(std::string_view section, std::string_view key,
                                      std::string_view value) const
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

    // An existing key: change only its value, keeping the name as spelt in the file.
    if (const auto it = m_entries.find(Name{section, key}); it != m_entries.end()) {
        std::string out(m_text.substr(0, it->second.valueBegin));
        out += value;
        out += m_text.substr(it->second.contentEnd);
        return out;
    }

    const std::string entry = std::string(key) + "=" + std::string(value) + std::string(m_eol);

    // A missing key in an existing section: after the section's last non-blank line.
    if (const auto it = m_sectionEnds.find(section); it != m_sectionEnds.end()) {
        const std::size_t end = it->second;
        std::string out(m_text.substr(0, end));
        if (m_text[end - 1] != '\n') // the last line, unended
            out += endLine(out, m_eol);
        out += entry;
        out += m_text.substr(end);
        return out;
    }

    // A missing section: at the end of the file, after a blank line.
    std::string out(m_text);
    if (m_text.size() > m_body && out.back() != '\n')
        out += endLine(out, m_eol);
    if (m_endsInText)
        out += m_eol;
    out += "[";
    out += section;
    out += "]";
    out += m_eol;
    out += entry;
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

} // namespace profile

namespace {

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

std::int64_t nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t now()
{
    timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// One state of a file. A change of its bytes changes one of these, unless it comes within the
// resolution of the times (see kProfileSettleMs).
bool sameState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the file read from readAt on had its last change long enough before to be sure that
// any later one shows in its times. The change time is the one no program can set back.
bool settledAt(const struct stat& info, std::int64_t readAt)
{
    return nanoseconds(info.st_ctim) + std::int64_t{kProfileSettleMs} * 1'000'000 < readAt;
}

// Whether the group is the user's own: the user private group of the Debian default, named
// after the user, with no other members. Its write bit lets no one else in.
bool ownGroup(gid_t gid)
{
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw || pw->pw_gid != gid)
        return false;
    const std::string user = pw->pw_name;
    const group* gr = ::getgrgid(gid);
    if (!gr || user != gr->gr_name)
        return false;
    for (char** member = gr->gr_mem; member && *member; ++member) {
        if (user != *member)
            return false;
    }
    return true;
}

// A directory the settings may be written to: the user's own, and no one else may create,
// remove or rename files in it, except in a sticky one where they cannot touch ours.
bool safeDirectory(const std::string& dir)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (st.st_mode & S_ISVTX)
        return true;
    if (st.st_mode & S_IWOTH)
        return false;
    return !(st.st_mode & S_IWGRP) || ownGroup(st.st_gid);
}

// The temporary file of a write of name: "." + name + "." + mkostemp's six letters or digits.
bool isTemporaryOf(std::string_view entry, std::string_view name)
{
    constexpr std::size_t kRandom = 6;
    if (entry.size() != name.size() + 2 + kRandom || entry.front() != '.' ||
        entry.substr(1, name.size()) != name || entry[name.size() + 1] != '.')
        return false;
    const std::string_view random = entry.substr(name.size() + 2);
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// A write killed between its temporary file and the rename leaves that file behind; a save
// removes those of the same file. Only plain files of the user's that were last written some
// seconds ago: another copy of the program writing the same file (a home directory shared
// between machines; on one machine the single-instance guard rules it out) holds its
// temporary file only for as long as a write takes.
void removeStaleTemporaries(const std::string& dir, const std::string& name)
{
    constexpr std::int64_t kStaleAfter = 5'000'000'000; // ns
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    const std::int64_t cutoff = now() - kStaleAfter;
    while (const dirent* entry = ::readdir(d)) {
        struct stat st {};
        if (isTemporaryOf(entry->d_name, name) &&
            ::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && nanoseconds(st.st_mtim) < cutoff)
            stale.emplace_back(entry->d_name);
    }
    for (const std::string& file : stale)
        ::unlinkat(::dirfd(d), file.c_str(), 0);
    ::closedir(d);
}

} // namespace

// The file as last read or written, with its one parse.
struct FileProfile::Parsed {
    Parsed(const struct stat& state, std::string bytes, bool settledNow)
        : info(state), settled(settledNow), text(std::move(bytes)), index(text)
    {
    }

    struct stat info;
    bool settled; // changed long enough before it was read: the times alone tell a change
    const std::string text;
    const profile::Index index;
};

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

FileProfile::~FileProfile() = default;

std::string FileProfile::pathFor(const std::string& fileName) const
{
    if (!fileName.empty() && fileName.front() == '/')
        return fileName;
    return m_directory + "/" + fileName;
}

FileProfile::Load FileProfile::load(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? Load::Missing : Load::Failed;
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxProfileSize)
        return Load::Failed;
    if (m_parsed && m_parsed->settled && sameState(m_parsed->info, st))
        return Load::Ok;

    const std::int64_t readAt = now();
    std::string text;
    struct stat info {};
    const ReadResult read = readFile(path, text, &info);
    if (read != ReadResult::Ok)
        return read == ReadResult::Missing ? Load::Missing : Load::Failed;
    if (m_parsed && sameState(m_parsed->info, info) && m_parsed->text == text) {
        m_parsed->settled = settledAt(info, readAt);
        return Load::Ok;
    }
    m_parsed = std::make_unique<Parsed>(info, std::move(text), settledAt(info, readAt));
    ++m_parses;
    return Load::Ok;
}

std::optional<std::string> FileProfile::readString(const std::string& section,
                                                   const std::string& key,
                                                   const std::string& fileName)
{
    if (load(pathFor(fileName)) != Load::Ok)
        return std::nullopt;
    const std::optional<std::string_view> value = m_parsed->index.find(section, key);
    if (!value)
        return std::nullopt;
    return std::string(*value);
}

bool FileProfile::writeString(const std::string& section, const std::string& key,
                              const std::string& value, const std::string& fileName)
{
    if (fileName.empty() || fileName.back() == '/')
        return false;
    const std::string path = pathFor(fileName);
    const std::string home = directoryOf(path);
    if (!makeDirectories(home) || !safeDirectory(home))
        return false;

    // A link (say, into a dotfiles repository) stays a link: write where it points. Only the
    // user's own link, and only into a directory that is as safe as the settings directory.
    std::string target = path;
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (linkInfo.st_uid != ::geteuid())
            return false;
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return false;
        target = real;
        std::free(real);
        if (!safeDirectory(directoryOf(target)))
            return false;
    }
    const std::string dir = directoryOf(target);

    const Load existing = load(target);
    if (existing == Load::Failed)
        return false;
    struct stat info {};
    if (existing == Load::Ok)
        info = m_parsed->info;
    // The rename would replace a file the user made read-only; honour the mark (also for root).
    if (existing == Load::Ok &&
        ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        return false;

    std::optional<std::string> updated = existing == Load::Ok
                                             ? m_parsed->index.set(section, key, value)
                                             : profile::setValue({}, section, key, value);
    if (!updated || static_cast<std::int64_t>(updated->size()) > kMaxProfileSize)
        return false;

    std::string tempPath = dir + "/." + baseName(target) + ".XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    if (existing == Load::Ok) {
        ok = ::fchmod(fd, info.st_mode & 07777) == 0;
        if (ok && ::geteuid() == 0 && ::fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Best effort: the file stays root's, with the old permissions.
        }
    } else {
        ok = ::fchmod(fd, 0600) == 0;
    }
    struct stat written {};
    ok = ok && writeAll(fd, *updated) && ::fsync(fd) == 0 && ::fstat(fd, &written) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeRename && !beforeRename(tempPath))
        ok = false;
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }

    // The new text is the file's next state (the rename changed its change time), unless
    // someone replaced the file in the meantime.
    struct stat after {};
    if (::stat(target.c_str(), &after) == 0 && after.st_dev == written.st_dev &&
        after.st_ino == written.st_ino) {
        m_parsed = std::make_unique<Parsed>(after, std::move(*updated), false);
        ++m_parses;
    } else {
        m_parsed.reset();
    }
    removeStaleTemporaries(dir, baseName(target));
    syncDirectory(dir);
    return true;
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

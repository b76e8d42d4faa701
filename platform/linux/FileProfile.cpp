/*
 * Looks up and changes single settings in INI files, keeping one file parsed in m_parsed. Reads
 * and writes both go through load, which reuses that parse while the file's state is unchanged and
 * otherwise reads the bytes again. A write settles the directory and the link target, checks the
 * existing file, edits its text through the index, replaces the file and hands the new text to
 * remember. After any result of load but Ok, m_parsed may still describe another file or an older
 * state, so callers use it only after Ok.
 */
#include "FileProfile.h"

#include "AtomicFile.h"
#include "WriteRules.h"
#include "platform/base/FileRead.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// One state of a file. A change of its bytes changes one of these, unless it comes within the
// resolution of the times (see kProfileSettleMs).
bool sameState(const struct stat& a, const struct stat& b)
{
    // Device and inode stand in for the path, which Parsed does not keep: another file, or one
    // renamed over the old, differs here even when size and times are equal.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the file read from readAt on had its last change long enough before to be sure that
// any later one shows in its times. The change time is the one no program can set back.
bool settledAt(const struct stat& info, std::int64_t readAt)
{
    // For a change at 10.0 s, a read at 12.9 s is not settled (13.0 < 12.9 fails) and a read at
    // 13.1 s is. The product is 3,000,000,000 ns, more than a 32-bit int holds, hence the 64-bit
    // factor.
    return Nanoseconds(info.st_ctim) + std::int64_t {kProfileSettleMs} * 1'000'000 < readAt;
}

// Why the file at path, which exists, gives no settings to keep.
std::string unreadable(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return path + " is not a regular file";
    if (st.st_size > kMaxProfileSize)
        return path + " is larger than 1 MiB: not a settings file";
    // O_NONBLOCK keeps the open from hanging if the path has become a FIFO since the stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return path + " cannot be read";
    }
    // Taken at once, because the calls below may change errno.
    const std::string error = std::strerror(errno);
    char mode[8];
    // The mask drops the file type bits, so 0100600 prints as 0600; four digits and the terminator
    // fit the buffer.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return path + " cannot be read: " + error + " (owned by " + DescribeUser(st.st_uid) +
           ", mode " + mode + ")";
}

} // namespace

// The file as last read or written, with its one parse.
struct FileProfile::Parsed {
    // The index is built from the member text, not from bytes, which has been moved from by then.
    // Members are initialised in the order they are declared, so text has to stay declared before
    // index.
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
    // A relative value counts as unset and falls through to the next source.
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/quorvane";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/quorvane";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir) + "/.config/quorvane";
    // Last resort, relative to the current directory.
    return ".config/quorvane";
}

FileProfile::FileProfile(std::string directory) : m_directory(std::move(directory)) {}

FileProfile::~FileProfile() = default;

std::string FileProfile::pathFor(const std::string& fileName) const
{
    // Any other name goes below m_directory, one with inner slashes too. An empty name gives the
    // directory itself, which load does not accept as a regular file.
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
    // The only way out without reading the file. An unsettled parse goes on to the byte
    // comparison, even when the state matches.
    if (m_parsed && m_parsed->settled && sameState(m_parsed->info, st))
        return Load::Ok;

    // Taken before the read: a slow read would otherwise make the last change look older than it
    // was when the first bytes came in.
    const std::int64_t readAt = NowNanoseconds();
    std::string text;
    struct stat info {};
    // The cap is passed again since the file may have grown after the stat, and info rather than
    // st goes with the bytes.
    const ReadStatus read = ReadRegularFile(path, text, kMaxProfileSize, &info);
    if (read != ReadStatus::Ok)
        return read == ReadStatus::Missing ? Load::Missing : Load::Failed;
    // Same state and same bytes: the parse stays, and only its age is judged again, so once the
    // file has settled later calls stop at the stat.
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
    // Copied, because the index hands out a view and the next load may replace m_parsed.
    return std::string(*value);
}

bool FileProfile::writeString(const std::string& section, const std::string& key,
                              const std::string& value, const std::string& fileName)
{
    const std::string path = pathFor(fileName);
    const auto refuse = [&](const std::string& why) {
        say("cannot save settings to " + path + ": " + why);
        return false;
    };
    // Checked first, so that a refused name creates no directory.
    if (fileName.empty() || fileName.back() == '/')
        return refuse("no file name");
    std::string problem;
    if (!MakeSafeDirectory(DirectoryOf(path), problem))
        return refuse(problem);
    const std::optional<std::string> target = WriteTarget(path, problem);
    if (!target)
        return refuse(problem);

    // Loads the link's target, the file that gets replaced; messages keep naming path, which the
    // caller knows.
    const Load existing = load(*target);
    // Going on here would replace a file whose other settings could not be read, and lose them.
    if (existing == Load::Failed)
        return refuse(unreadable(*target));
    // Points into m_parsed, so m_parsed must not be replaced until ReplaceFile has returned.
    const struct stat* keep = existing == Load::Ok ? &m_parsed->info : nullptr;
    std::string note;
    if (keep) {
        const FileRule rule = ExistingFileRule(*target,
                                               {keep->st_uid, keep->st_mode, keep->st_nlink,
                                                ::access(target->c_str(), W_OK) == 0 ? 0 : errno},
                                               ::geteuid());
        if (!rule.write)
            return refuse(rule.text);
        // Kept back until the write has succeeded.
        note = rule.text;
    }

    std::optional<std::string> updated = keep ? m_parsed->index.set(section, key, value)
                                              : profile::setValue({}, section, key, value);
    if (!updated)
        return refuse("[" + section + "] " + key + " cannot be written as an INI line");
    // load rejects a larger file, so writing one would make all its settings unreadable.
    if (static_cast<std::int64_t>(updated->size()) > kMaxProfileSize)
        return refuse("the file would grow past 1 MiB");
    struct stat written {};
    if (!ReplaceFile(*target, *updated, keep, beforeRename, written, problem))
        return refuse(problem);
    remember(*target, written, std::move(*updated));
    if (!note.empty())
        say("settings saved to " + path + " " + note);
    return true;
}

void FileProfile::say(const std::string& line) const
{
    if (report) {
        report(line);
        return;
    }
    std::fprintf(stderr, "quorvane: %s\n", line.c_str());
    std::fflush(stderr);
}

void FileProfile::remember(const std::string& path, const struct stat& written, std::string text)
{
    // The new text is the file's next state (the rename changed its change time), unless
    // someone replaced the file in the meantime.
    struct stat after {};
    // Only device and inode are compared, as the change time in written is already out of date.
    if (::stat(path.c_str(), &after) == 0 && after.st_dev == written.st_dev &&
        after.st_ino == written.st_ino) {
        // Never settled: the next load compares the bytes and so notices a change made between the
        // rename and this stat.
        m_parsed = std::make_unique<Parsed>(after, std::move(text), false);
        ++m_parses;
    } else {
        m_parsed.reset();
    }
}

} // namespace platform

#include "AtomicFile.h"

#include "WriteRules.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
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
    if (::stat(dir.c_str(), &st) == 0) {
        errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    const std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(dir.substr(0, slash)))
        return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

void syncDirectory(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

// Why the settings may not be written in dir, "" when they may.
std::string directoryProblem(const std::string& dir)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
        return "the folder " + dir + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return dir + " is not a folder";
    return DirectoryRefusal(dir, {st.st_uid, st.st_gid, st.st_mode, ownGroup(st.st_gid)},
                            ::geteuid());
}

std::string errorText(const std::string& what) { return what + ": " + std::strerror(errno); }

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
    const std::int64_t cutoff = NowNanoseconds() - kStaleAfter;
    while (const dirent* entry = ::readdir(d)) {
        struct stat st {};
        if (isTemporaryOf(entry->d_name, name) &&
            ::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && Nanoseconds(st.st_mtim) < cutoff)
            stale.emplace_back(entry->d_name);
    }
    for (const std::string& file : stale)
        ::unlinkat(::dirfd(d), file.c_str(), 0);
    ::closedir(d);
}

} // namespace

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::int64_t Nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t NowNanoseconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

bool MakeSafeDirectory(const std::string& dir, std::string& problem)
{
    if (!makeDirectories(dir)) {
        problem = errorText("cannot make the folder " + dir);
        return false;
    }
    problem = directoryProblem(dir);
    return problem.empty();
}

std::optional<std::string> WriteTarget(const std::string& path, std::string& problem)
{
    constexpr int kMaxLinks = 40; // as the kernel's own limit
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno == ENOENT)
                break; // a link's target not made yet
            problem = errorText(at);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode))
            break;
        if (hops == kMaxLinks) {
            problem = "too many links from " + path;
            return std::nullopt;
        }
        problem = LinkRefusal(at, info.st_uid, ::geteuid());
        if (!problem.empty())
            return std::nullopt;
        std::string next(PATH_MAX, '\0');
        const ssize_t size = ::readlink(at.c_str(), next.data(), next.size());
        if (size < 0 || static_cast<std::size_t>(size) >= next.size()) {
            if (size >= 0)
                errno = ENAMETOOLONG;
            problem = errorText("cannot read the link " + at);
            return std::nullopt;
        }
        next.resize(static_cast<std::size_t>(size));
        if (next.front() != '/')
            next.insert(0, DirectoryOf(at).append("/"));
        at = std::move(next);
    }
    if (at == path)
        return path;

    const std::string name = BaseName(at);
    if (name.empty() || name == "." || name == "..") {
        problem = "the link " + path + " leads to a folder";
        return std::nullopt;
    }
    // The folder as it really is, so that the safety check and the write see the same one.
    char* real = ::realpath(DirectoryOf(at).c_str(), nullptr);
    if (!real) {
        problem = errorText("the folder " + DirectoryOf(at) + " of the link's target " + at);
        return std::nullopt;
    }
    const std::string dir = real;
    std::free(real);
    problem = directoryProblem(dir);
    if (!problem.empty())
        return std::nullopt;
    return (dir == "/" ? "" : dir) + "/" + name;
}

bool ReplaceFile(const std::string& target, const std::string& bytes, const struct stat* keep,
                 const std::function<bool(const std::string& tempPath)>& beforeRename,
                 struct stat& written, std::string& problem)
{
    problem.clear();
    const std::string dir = DirectoryOf(target);
    std::string tempPath = dir + "/." + BaseName(target) + ".XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = errorText("cannot create a temporary file in " + dir);
        return false;
    }
    if (::fchmod(fd, keep ? keep->st_mode & 07777 : 0600) != 0)
        problem = errorText("cannot set the permissions of " + tempPath);
    // Run as root, the owner is kept too: best effort, failing that the file becomes root's
    // with the old permissions.
    if (problem.empty() && keep && ::geteuid() == 0) {
        [[maybe_unused]] const bool ownerKept = ::fchown(fd, keep->st_uid, keep->st_gid) == 0;
    }
    if (problem.empty() && (!writeAll(fd, bytes) || ::fsync(fd) != 0 || ::fstat(fd, &written) != 0))
        problem = errorText("cannot write " + tempPath);
    if (::close(fd) != 0 && problem.empty())
        problem = errorText("cannot write " + tempPath);
    if (problem.empty() && beforeRename && !beforeRename(tempPath))
        problem = "the write was stopped before the rename";
    if (problem.empty() && ::rename(tempPath.c_str(), target.c_str()) != 0)
        problem = errorText("cannot replace " + target);
    if (!problem.empty()) {
        ::unlink(tempPath.c_str());
        return false;
    }
    removeStaleTemporaries(dir, BaseName(target));
    syncDirectory(dir);
    return true;
}

} // namespace platform

#pragma once
// Writing a private file so that it is never seen half-written: a temporary file beside it
// is written, flushed to disk and renamed over it, in a directory no one else may change.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace platform {

// File times, in nanoseconds since the epoch.
std::int64_t Nanoseconds(const timespec& t);
std::int64_t NowNanoseconds();

// The directory part of a path ("." for a bare name) and its last part.
std::string DirectoryOf(const std::string& path);
std::string BaseName(const std::string& path);

// Makes dir and its missing parents, private to the user; then whether it is a directory
// private files may be written to (DirectoryRefusal in WriteRules.h). On false, problem says
// why in one line.
bool MakeSafeDirectory(const std::string& dir, std::string& problem);

// Where a write of path goes: path itself, or for a link (say, into a dotfiles repository)
// the file it leads to, made yet or not, so that the link stays a link. Every link on the way
// must be the user's or root's, and the file's folder a safe one; otherwise nothing, and
// problem says why.
std::optional<std::string> WriteTarget(const std::string& path, std::string& problem);

// Replaces target by bytes at once. The new file takes the permissions of keep, and when run
// as root its owner too, as far as it can; without keep it is 0600. beforeRename is called
// with the finished temporary file just before the rename; false stops the write there, as a
// crash would. False on any failure, with target as it was, no temporary file left and the
// failed step in problem. On
// success written holds the new file's state; the temporary files that killed writes of the
// same name left behind are removed, and the directory is flushed.
bool ReplaceFile(const std::string& target, const std::string& bytes, const struct stat* keep,
                 const std::function<bool(const std::string& tempPath)>& beforeRename,
                 struct stat& written, std::string& problem);

} // namespace platform

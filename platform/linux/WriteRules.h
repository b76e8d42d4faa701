#pragma once
// Where a settings write may go, decided from what stat() tells of the folder, a link and the
// file there, so that no other user can steer the write. Each refusal is one line for the user
// saying which path broke which rule.

#include <string>

#include <sys/types.h>

namespace platform {

// A directory that a file is to be written in.
struct DirectoryFacts {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool privateGroup = false; // the user's private group: its write bit lets no one else in
};

// Why no file may be written in dir, "" when one may: the folder must be the user's own, and
// no one else may create, remove or rename files in it, except in a sticky one where they
// cannot touch ours.
std::string DirectoryRefusal(const std::string& dir, const DirectoryFacts& facts, uid_t me);

// Why the link may not be followed, "" when it may: the user's own links and root's (a
// provisioning tool run as root); anyone else's could send the write wherever they chose.
std::string LinkRefusal(const std::string& link, uid_t owner, uid_t me);

// The file a write replaces.
struct FileFacts {
    uid_t owner = 0;
    mode_t mode = 0;
    nlink_t links = 1;
    int writeError = 0; // errno of access(W_OK), 0 when it may be written
};

struct FileRule {
    bool write = false;
    std::string text; // why not; for a write, what the user should know of it, or ""
};

// Whether the file, in a folder the user may write in, may be replaced. The owner's missing
// write bit is a read-only mark, honoured also by root. A file of someone else's (left by a
// run under sudo) is replaced by one of the user's, as editors do; a hard link cannot be kept
// by a save that replaces the file whole.
FileRule ExistingFileRule(const std::string& file, const FileFacts& facts, uid_t me);

// "root (uid 0)", or "uid 1234" for a user without a name.
std::string DescribeUser(uid_t uid);
std::string DescribeGroup(gid_t gid);

} // namespace platform

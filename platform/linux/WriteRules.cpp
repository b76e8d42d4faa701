/*
 * Turns ownership, mode bits and an access error into a verdict with a line of text for the user.
 * The rules work on facts the caller has gathered; only the user and group names are looked up
 * here. For a folder or link an empty string means permission, while a file's rule has its own
 * flag, because a permitted write may carry text too.
 */
#include "WriteRules.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace platform {

namespace {

// The mask drops the file type bits but keeps setuid, setgid and sticky: 0100644 gives "0644",
// 041777 gives "1777".
std::string octalMode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

const char* kHardLinkNote = "it had %lu hard links, and the other names keep the old settings "
                            "(a save replaces the file whole; link it symbolically to share it)";

} // namespace

std::string DescribeUser(uid_t uid)
{
    const std::string id = "uid " + std::to_string(uid);
    const passwd* pw = ::getpwuid(uid);
    return pw && pw->pw_name ? std::string(pw->pw_name) + " (" + id + ")" : id;
}

std::string DescribeGroup(gid_t gid)
{
    const std::string id = "gid " + std::to_string(gid);
    const group* gr = ::getgrgid(gid);
    return gr && gr->gr_name ? std::string(gr->gr_name) + " (" + id + ")" : id;
}

std::string DirectoryRefusal(const std::string& dir, const DirectoryFacts& facts, uid_t me)
{
    const std::string folder = "the folder " + dir + " ";
    if (facts.owner != me)
        return folder + "is owned by " + DescribeUser(facts.owner) + ", not by you";
    // Tested before the write bits, so one's own folder with mode 1777 passes where 0777 is
    // refused. The owner test still comes first: a sticky folder of root's is refused to an
    // ordinary user.
    if (facts.mode & S_ISVTX)
        return {};
    if (facts.mode & S_IWOTH)
        return folder + "is writable by everyone (mode " + octalMode(facts.mode) + ")";
    if ((facts.mode & S_IWGRP) && !facts.privateGroup)
        return folder + "is writable by group " + DescribeGroup(facts.group) +
               ", whose members could replace the file (make it sticky or chmod g-w)";
    return {};
}

std::string LinkRefusal(const std::string& link, uid_t owner, uid_t me)
{
    if (owner == me || owner == 0)
        return {};
    return "the link " + link + " is owned by " + DescribeUser(owner) +
           "; only your own links and root's are followed";
}

FileRule ExistingFileRule(const std::string& file, const FileFacts& facts, uid_t me)
{
    if (facts.writeError == EROFS)
        return {false, file + " is on a read-only file system"};
    if (!(facts.mode & S_IWUSR))
        return {false, file + " is read-only (mode " + octalMode(facts.mode) + ")"};
    // EACCES waits for the ownership test below: on someone else's file it does not prevent
    // replacement, on one's own it does.
    if (facts.writeError != 0 && facts.writeError != EACCES)
        return {false, file + " is not writable: " + std::strerror(facts.writeError)};
    // Root keeps the owner; a user replaces someone else's file by one of their own.
    const bool becomesOurs = facts.owner != me && me != 0;
    if (!becomesOurs && facts.writeError == EACCES)
        return {false, file + " is read-only (mode " + octalMode(facts.mode) + ")"};

    std::string text;
    if (becomesOurs)
        text = "as a new file of yours: the old one was owned by " + DescribeUser(facts.owner);
    if (facts.links > 1) {
        char note[200];
        std::snprintf(note, sizeof note, kHardLinkNote, static_cast<unsigned long>(facts.links));
        // Without an ownership text the note needs its own opening; otherwise it continues that
        // sentence after a semicolon.
        text += text.empty() ? std::string("as a new file: ") + note : std::string("; ") + note;
    }
    return {true, text};
}

} // namespace platform

// The private-profile stand-in: the INI text layer and the files on disk.

#include "platform/api/PrivateProfile.h"
#include "platform/base/Exceptions.h"
#include "platform/linux/FileProfile.h"
#include "platform/linux/WriteRules.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::profile::findValue;
using platform::profile::setValue;

namespace {

// Binary mode keeps CR and NUL bytes as they are, so comparisons are byte for byte. A file that
// cannot be opened reads as an empty string, the same as an empty file.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Opening truncates an existing file in place, keeping its inode, mode and owner, and follows a
// link. The stream is a temporary that closes at the end of the statement, so the text is in the
// file when the next call looks at it.
void writeAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Sets the file's (or link's) access and change times to seconds since the epoch.
void setTimes(const std::string& path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // With AT_SYMLINK_NOFOLLOW a link gets the time itself instead of passing it to its target,
    // which the stale-file test needs for its link to QUORVANE.INI. utimensat sets the access and
    // modification times; the kernel stamps the inode's ctime with the present moment, and no call
    // can set that back.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Follows links, so for a linked settings file it names the target. 0 stands for a file that
// cannot be examined.
ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// -1 for a file that cannot be examined, which keeps it apart from an empty one.
off_t sizeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(ProfileText, LookupRules)
{
    const std::string text = "; a comment\r\n"
                             "Stray=1\n"
                             "[Settings]\r\n"
                             "  frequency  =  4  \r\n"
                             "Style=\n"
                             "Equals=a=b\n"
                             "# Hidden=9\n"
                             ";Commented=9\n"
                             "no equals sign\n"
                             "=7\n"
                             "[ Desktop ]trailing\n"
                             "Height=68";
    // Section and key match in any letter case, and the blanks around the key and the value are
    // not part of them.
    EXPECT_EQ(findValue(text, "SETTINGS", "Frequency"), "4");
    // A key with nothing after the equals sign is present with an empty value. That differs from
    // nullopt, which means there is no such key.
    EXPECT_EQ(findValue(text, "Settings", "Style"), "");
    // The line is split at its first equals sign; later ones belong to the value.
    EXPECT_EQ(findValue(text, "Settings", "Equals"), "a=b");
    EXPECT_EQ(findValue(text, "Settings", "Hidden"), std::nullopt);
    EXPECT_EQ(findValue(text, "Settings", "Commented"), std::nullopt);
    EXPECT_EQ(findValue(text, "Settings", "no equals sign"), std::nullopt);
    // The line "=7" has an empty key, and asking for an empty key must not find it.
    EXPECT_EQ(findValue(text, "Settings", ""), std::nullopt);
    EXPECT_EQ(findValue(text, "Settings", "Stray"), std::nullopt); // before any section
    // "[ Desktop ]trailing" opens section Desktop: blanks inside the brackets and text after the
    // closing one do not count.
    EXPECT_EQ(findValue(text, "desktop", "height"), "68");         // no final newline
    EXPECT_EQ(findValue(text, "Desktop", "Frequency"), std::nullopt);
    EXPECT_EQ(findValue("", "Settings", "Frequency"), std::nullopt);
}

TEST(ProfileText, FirstOfDuplicatesWins)
{
    const std::string text = "[Settings]\nStyle=1\nstyle=2\n[Other]\nStyle=5\n"
                             "[SETTINGS]\nStyle=3\nFrequency=4\n";
    // Reading walks the text from the top, so Style=1 hides both style=2 in the same section and
    // Style=3 in the later [SETTINGS].
    EXPECT_EQ(findValue(text, "Settings", "Style"), "1");
    // A key found only in a later copy of the section is still read.
    EXPECT_EQ(findValue(text, "Settings", "Frequency"), "4");

    // A write changes the value that reads see, the first one.
    const auto written = setValue(text, "Settings", "Style", "0");
    ASSERT_TRUE(written);
    // Only the first Style line differs. Changing a later one would leave readers with the old
    // value, because they stop at the first.
    EXPECT_EQ(*written, "[Settings]\nStyle=0\nstyle=2\n[Other]\nStyle=5\n"
                        "[SETTINGS]\nStyle=3\nFrequency=4\n");
    const auto later = setValue(text, "Settings", "Frequency", "1");
    ASSERT_TRUE(later);
    // Frequency stands only in the second copy of the section. The check is by reading back, so it
    // does not fix which copy the write goes to.
    EXPECT_EQ(findValue(*later, "Settings", "Frequency"), "1");
}

TEST(ProfileText, HeaderWithoutBracketIsNotASection)
{
    const std::string text = "[Settings]\nStyle=1\n[Desktop\nHeight=5\n";
    EXPECT_EQ(findValue(text, "Desktop", "Height"), std::nullopt);
    // "[Desktop" has no closing bracket and no equals sign, so it is skipped as a line without
    // meaning and the section opened before it goes on.
    EXPECT_EQ(findValue(text, "Settings", "Height"), "5"); // still in [Settings]
    EXPECT_EQ(findValue(text, "Desktop", "Style"), std::nullopt);
}

TEST(ProfileText, WritesKeepEveryOtherByte)
{
    const std::string before = "; my settings\r\n"
                               "[Foreign]\r\n"
                               "Odd = value ; not a comment\r\n"
                               "\r\n"
                               "[Settings]\r\n"
                               "Frequency = 3\r\n"
                               "; keep me\r\n"
                               "\r\n"
                               "[Tail]\r\n"
                               "x=y";
    const auto changed = setValue(before, "settings", "FREQUENCY", "4");
    ASSERT_TRUE(changed);
    // The replacement starts right after the equals sign. "Frequency = 3" keeps its own spelling
    // and the blank before the sign, while the blank after it goes with the old value, giving
    // "Frequency =4".
    EXPECT_EQ(*changed, "; my settings\r\n"
                        "[Foreign]\r\n"
                        "Odd = value ; not a comment\r\n"
                        "\r\n"
                        "[Settings]\r\n"
                        "Frequency =4\r\n"
                        "; keep me\r\n"
                        "\r\n"
                        "[Tail]\r\n"
                        "x=y");

    // New key: after the section's last non-blank line, in the file's line ending.
    const auto added = setValue(before, "Settings", "Style", "2");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, "; my settings\r\n"
                      "[Foreign]\r\n"
                      "Odd = value ; not a comment\r\n"
                      "\r\n"
                      "[Settings]\r\n"
                      "Frequency = 3\r\n"
                      "; keep me\r\n"
                      "Style=2\r\n"
                      "\r\n"
                      "[Tail]\r\n"
                      "x=y");

    // New key in the last section of a file without a final newline.
    const auto tail = setValue(before, "Tail", "z", "1");
    ASSERT_TRUE(tail);
    // "x=y" has no line end of its own, so the first \r\n closes that line. Without it the new key
    // would run into the old value as "x=yz=1".
    EXPECT_EQ(tail->substr(before.size()), "\r\nz=1\r\n");
    EXPECT_EQ(tail->substr(0, before.size()), before);

    // New section: at the end, after a blank line.
    const auto section = setValue(before, "Desktop", "Top", "-5");
    ASSERT_TRUE(section);
    // The first \r\n ends "x=y", the second makes the blank line that sets the new section apart.
    EXPECT_EQ(*section, before + "\r\n\r\n[Desktop]\r\nTop=-5\r\n");
}

TEST(ProfileText, NewFileLayout)
{
    // Each result is fed into the next call, as repeated saves do. An empty text offers no line
    // ending to copy, so LF is used, and no blank line is put before the very first section.
    auto text = setValue("", "Settings", "Frequency", "3");
    ASSERT_TRUE(text);
    text = setValue(*text, "Settings", "Style", "0");
    ASSERT_TRUE(text);
    text = setValue(*text, "Desktop", "Top", "10");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "[Settings]\nFrequency=3\nStyle=0\n\n[Desktop]\nTop=10\n");
}

TEST(ProfileText, LeadingByteOrderMark)
{
    // Editors that save UTF-8 "with BOM" put it before the first section.
    const std::string text = kBom + "[Settings]\r\nFrequency=4\r\n";
    EXPECT_EQ(findValue(text, "Settings", "Frequency"), "4");
    EXPECT_EQ(setValue(text, "Settings", "Frequency", "1"), kBom + "[Settings]\r\nFrequency=1\r\n");
    EXPECT_EQ(setValue(text, "settings", "Style", "2"),
              kBom + "[Settings]\r\nFrequency=4\r\nStyle=2\r\n");
    // A text holding nothing but the mark counts as empty: the section follows the mark directly,
    // with no blank line between.
    EXPECT_EQ(setValue(kBom, "Settings", "Style", "2"), kBom + "[Settings]\nStyle=2\n");

    // Only a leading one: elsewhere the bytes are part of the line.
    const std::string inside = "[Other]\nx=1\n" + kBom + "[Settings]\nFrequency=4\n";
    EXPECT_EQ(findValue(inside, "Settings", "Frequency"), std::nullopt);
    // The mark makes the second header start with something other than a bracket, so it opens no
    // section and Frequency still belongs to [Other].
    EXPECT_EQ(findValue(inside, "Other", "Frequency"), "4");
}

TEST(ProfileText, RefusesWhatWouldNotReadBack)
{
    const std::string text = "[Settings]\nStyle=1\n";
    const struct {
        const char* section;
        const char* key;
        // A std::string, because one value contains a NUL and a plain C string would end there.
        // That value is written as two literals since "\02" would be read as a single octal
        // escape, and the length 3 keeps the bytes from the NUL on.
        std::string value;
    } bad[] = {
        {"Settings", "Style", "1\n[Evil]"},
        {"Settings", "Style", "1\r"},
        {"Settings", "Style",
         std::string("1\0"
                     "2",
                     3)},
        {"Settings", "Style", " 1"},
        {"Settings", "Sty=le", "1"},
        {"Settings", "Sty\nle", "1"},
        {"Settings", ";Style", "1"},
        {"Settings", "[Style", "1"},
        {"Settings", "", "1"},
        {"Settings", " Style", "1"},
        {"Set]tings", "Style", "1"},
        {"Set\ntings", "Style", "1"},
        {"", "Style", "1"},
    };
    // Each row would read back as something else: "1\n[Evil]" would open a section, " 1" would
    // lose its blank, "Sty=le" would be found as key Sty with value le=1, and ";Style" would be a
    // comment. setValue answers nullopt and gives no text to save.
    for (const auto& b : bad)
        EXPECT_EQ(setValue(text, b.section, b.key, b.value), std::nullopt)
            << b.section << "/" << b.key << "=" << b.value;
}

// The rules of where a settings write may go, from the facts a stat() gives. Users are
// 1000 (the user), 0 (root) and 2000 (someone else); gid 100 a shared group.
TEST(WriteRules, Directories)
{
    const struct {
        uid_t owner;
        gid_t group;
        mode_t mode;
        // Tells whether the group is the user's own. Mode 0770 passes with it and is refused
        // without it, though the bits are the same.
        bool privateGroup;
        uid_t me;
        // A piece of the expected message, not the whole of it, because the names of users and
        // groups differ between machines.
        const char* why; // "" when files may be written there
    } cases[] = {
        {1000, 1000, 0700, true, 1000, ""},
        {1000, 1000, 0755, false, 1000, ""},
        {1000, 1000, 0770, true, 1000, ""}, // the user's private group
        {1000, 100, 0770, false, 1000, "is writable by group "},
        {1000, 100, 02775, false, 1000, "is writable by group "},
        {1000, 1000, 0777, true, 1000, "is writable by everyone (mode 0777)"},
        {1000, 1000, 0702, true, 1000, "is writable by everyone (mode 0702)"},
        {1000, 1000, 01777, false, 1000, ""}, // sticky: no one else can touch our files
        {1000, 100, 01770, false, 1000, ""},
        {0, 0, 0755, false, 1000, "is owned by root (uid 0), not by you"},
        {0, 0, 01777, false, 1000, "is owned by root (uid 0), not by you"},
        {2000, 100, 0700, false, 1000, "uid 2000"},
        {0, 0, 0700, true, 0, ""},
        {1000, 1000, 0700, true, 0, "uid 1000"}, // root too writes only into its own folders
    };
    for (const auto& c : cases) {
        // The rule is a pure function of the numbers passed in, so no folder /d has to exist and
        // the test needs no rights. An empty string means that writing is allowed.
        const std::string why =
            platform::DirectoryRefusal("/d", {c.owner, c.group, c.mode, c.privateGroup}, c.me);
        SCOPED_TRACE(why);
        if (c.why[0] == '\0') {
            EXPECT_EQ(why, "");
        } else {
            // rfind with position 0 can match at the start alone, so this asks whether the message
            // begins with these words.
            EXPECT_EQ(why.rfind("the folder /d ", 0), 0u);
            EXPECT_NE(why.find(c.why), std::string::npos) << c.why;
        }
    }
    // The group's name depends on the machine's group table, so the number in brackets is what can
    // be checked.
    EXPECT_NE(platform::DirectoryRefusal("/d", {1000, 100, 0770, false}, 1000).find("(gid 100)"),
              std::string::npos);
}

TEST(WriteRules, Links)
{
    // Root's link is followed by a user, but a user's link is not followed by root: {0, 1000}
    // passes and {1000, 0} does not.
    const struct {
        uid_t owner;
        uid_t me;
        bool followed;
    } cases[] = {
        {1000, 1000, true}, {0, 1000, true}, {2000, 1000, false}, {0, 0, true}, {1000, 0, false},
    };
    for (const auto& c : cases) {
        const std::string why = platform::LinkRefusal("/l", c.owner, c.me);
        EXPECT_EQ(why.empty(), c.followed) << c.owner << " " << c.me << ": " << why;
        if (!c.followed) {
            EXPECT_EQ(why, "the link /l is owned by " + platform::DescribeUser(c.owner) +
                               "; only your own links and root's are followed");
        }
    }
}

TEST(WriteRules, ExistingFiles)
{
    // Kept apart because three rows share it, one of them with the hard link note joined on after
    // a semicolon.
    const std::string newFile = "as a new file of yours: the old one was owned by root (uid 0)";
    const struct {
        const char* what;
        // In order: the file's owner, its mode, its number of hard links, and the errno that a
        // check for write access gave, with 0 for none.
        platform::FileFacts facts;
        uid_t me;
        bool write;
        std::string text; // why not, or the note on the write
    } cases[] = {
        {"ours", {1000, 0644, 1, 0}, 1000, true, ""},
        {"ours, read-only", {1000, 0444, 1, EACCES}, 1000, false, "/f is read-only (mode 0444)"},
        {"ours, no write for us",
         {1000, 0464, 1, EACCES},
         1000,
         false,
         "/f is read-only (mode 0464)"},
        {"ours, read-only mount",
         {1000, 0644, 1, EROFS},
         1000,
         false,
         "/f is on a read-only file system"},
        {"ours, immutable",
         {1000, 0644, 1, EPERM},
         1000,
         false,
         "/f is not writable: Operation not permitted"},
        {"root's", {0, 0644, 1, EACCES}, 1000, true, newFile},
        {"root's, group-writable for us", {0, 0664, 1, 0}, 1000, true, newFile},
        {"root's, read-only", {0, 0444, 1, EACCES}, 1000, false, "/f is read-only (mode 0444)"},
        {"root's, read-only mount",
         {0, 0644, 1, EROFS},
         1000,
         false,
         "/f is on a read-only file system"},
        {"run as root, the user's", {1000, 0644, 1, 0}, 0, true, ""}, // owner kept
        {"run as root, read-only", {1000, 0444, 1, 0}, 0, false, "/f is read-only (mode 0444)"},
        {"hard-linked",
         {1000, 0600, 3, 0},
         1000,
         true,
         "as a new file: it had 3 hard links, and the other names keep the old settings (a save "
         "replaces the file whole; link it symbolically to share it)"},
        {"root's, hard-linked",
         {0, 0644, 2, EACCES},
         1000,
         true,
         newFile + "; it had 2 hard links, and the other names keep the old settings (a save "
                   "replaces the file whole; link it symbolically to share it)"},
    };
    // The mode can refuse even where the access check passes: root gets errno 0 on a 0444 file and
    // is still told it is read-only. EACCES on root's 0644 file, on the other hand, does not stop
    // a user, because the save puts a new file in its place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::FileRule rule = platform::ExistingFileRule("/f", c.facts, c.me);
        EXPECT_EQ(rule.write, c.write);
        EXPECT_EQ(rule.text, c.text);
    }
}

class ProfileFiles : public ::testing::Test {
protected:
    TempDir tmp;
    // The members are built in this order, each from the one before, so tmp must come first.
    // Neither config nor quorvane exists yet; tests that need the folder make it with a first
    // save.
    std::string dir = tmp.path() + "/config/quorvane";
    platform::FileProfile files {dir};
    std::string path = dir + "/QUORVANE.INI";
};

TEST_F(ProfileFiles, MissingFileReadsNothingAndFirstWriteCreatesItPrivately)
{
    EXPECT_EQ(files.readString("Settings", "Frequency", "QUORVANE.INI"), std::nullopt);
    ASSERT_TRUE(files.writeString("Settings", "Frequency", "4", "QUORVANE.INI"));
    EXPECT_EQ(readAll(path), "[Settings]\nFrequency=4\n");
    EXPECT_EQ(files.readString("settings", "frequency", "QUORVANE.INI"), "4");

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits as well, so a stray one would
    // fail the check.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Both missing levels are created, and the upper one has to be private too.
    ASSERT_EQ(::stat((tmp.path() + "/config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ProfileFiles, WriteKeepsPermissionsAndForeignLines)
{
    ASSERT_TRUE(files.writeString("Settings", "Style", "0", "QUORVANE.INI")); // makes the dir
    const std::string before = "# by hand\r\n[Other]\r\nx = 1\r\n[Settings]\r\nStyle=1\r\n";
    writeAll(path, before);
    // 0640 differs from the 0600 that a new file gets, so the check at the end can tell a mode
    // carried over from a default one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(files.writeString("Settings", "Style", "2", "QUORVANE.INI"));
    EXPECT_EQ(readAll(path), "# by hand\r\n[Other]\r\nx = 1\r\n[Settings]\r\nStyle=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Names in the settings directory other than the settings file: leftover temporary files.
QStringList strayFiles(const std::string& dir)
{
    // Hidden is needed because the temporary names begin with a dot. System adds entries that are
    // no plain files, such as broken links and pipes. Folders are not listed, so a test that cares
    // about one must look for it itself.
    QStringList names =
        QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("QUORVANE.INI"));
    return names;
}

// Runs body in a child process and returns whether it returned true; what the child wrote to
// stderr goes to err. Root passes every permission check, so as root the child runs as "nobody"
// for the permission cases.
bool inChild(const std::function<bool()>& body, bool dropRoot, std::string* err = nullptr)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    // The child works on a copy of the parent's memory: whatever body does to the fixture stays in
    // the child, and only files on disk, the exit status and stderr come back. It leaves through
    // _exit, so no destructor of the parent's objects, such as the temporary folder's, runs twice.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The order matters: groups first, user last, because after setuid the process no longer
        // has the right to change its groups. A failure exits with 3, which the caller sees as
        // false.
        if (dropRoot && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string text;
    char chunk[512];
    // Reading goes on until end of file, which comes once no process holds the write end. That is
    // why the parent closes its own copy above. It also reads before waiting, since a child
    // blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (err)
        *err = text;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as false, just like one whose body returned false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The one line a refused write of path puts on stderr: which file, then why.
void expectRefusalLine(const std::string& err, const std::string& path, const std::string& why)
{
    // The "quorvane: " in front belongs to the default output on stderr. Tests that set
    // files.report get the line without it and without the newline.
    const std::string head = "quorvane: cannot save settings to " + path + ": ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_NE(err.find(why), std::string::npos) << err;
    // One newline in all and one at the very end together mean exactly one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
}

// The write fails with the settings error, and the file and directory are as before.
class FailedWrites : public ProfileFiles {
protected:
    void SetUp() override
    {
        // The save is there to create the private folder and the file; the hand-made text then
        // replaces its content in place.
        ASSERT_TRUE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
        writeAll(path, before);
    }

    // In this process or the given child: the TIniFile write raises "Unable to write to".
    static bool writeRaisesTheError(platform::IPrivateProfile& backend)
    {
        // TIniFile takes no backend of its own, so the one under test is installed for the length
        // of this function.
        platform::ScopedBackend<platform::IPrivateProfile> scope(backend);
        TIniFile ini("QUORVANE.INI");
        try {
            ini.WriteInt("Settings", "Style", 2);
        } catch (const platform::EIniFileException& e) {
            // The wording is compared whole. A write that raises nothing falls through to false,
            // and an exception of another type is not caught here.
            return e.Message() == "Unable to write to QUORVANE.INI";
        }
        return false;
    }

    void expectUnchanged()
    {
        EXPECT_EQ(readAll(path), before);
        // Asks the backend as well as the disk: after a failed write in this process, the object
        // must not go on serving the value that was never saved. Where the write ran in a child,
        // this object never saw it.
        EXPECT_EQ(files.readString("Settings", "Style", "QUORVANE.INI"), "1");
        EXPECT_TRUE(strayFiles(dir).isEmpty()) << strayFiles(dir).join(' ').toStdString();
    }

    const std::string before = "; hand-made\n[Settings]\nStyle=1\nFrequency=4\n";
};

TEST_F(FailedWrites, InterruptedBeforeTheRename)
{
    std::string seen;
    // The hook gets the path of the finished temporary file, and its false stops the save there.
    // Reading the file at this point is the one chance to see it, since the failed save removes
    // it.
    files.beforeRename = [&](const std::string& temp) {
        seen = readAll(temp);
        return false;
    };
    std::vector<std::string> lines;
    files.report = [&](const std::string& line) { lines.push_back(line); };
    EXPECT_TRUE(writeRaisesTheError(files));
    EXPECT_EQ(lines, std::vector<std::string> {"cannot save settings to " + path +
                                               ": the write was stopped before the rename"});
    // The new text was complete in the temporary file; the old file was never touched.
    EXPECT_EQ(seen, "; hand-made\n[Settings]\nStyle=2\nFrequency=4\n");
    expectUnchanged();

    // The same object must be able to save again after a failure, with the very text that was
    // ready before.
    files.beforeRename = nullptr;
    ASSERT_TRUE(files.writeString("Settings", "Style", "2", "QUORVANE.INI"));
    EXPECT_EQ(readAll(path), seen);
}

TEST_F(FailedWrites, ReadOnlyFile)
{
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string err;
    // Root is not dropped, because the mode alone has to cause the refusal: 0444 would not keep
    // root from writing, yet the save must still fail.
    EXPECT_TRUE(inChild([this] { return writeRaisesTheError(files); }, false, &err));
    expectRefusalLine(err, path, "is read-only (mode 0444)");
    expectUnchanged();
}

TEST_F(FailedWrites, FileOfAnotherUser)
{
    // Readable by all, writable only by its owner; the child writes as someone else.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tmp.path() + "/config").c_str(), 0755), 0);
    // Mode 0777 would let the child create and rename files here, so the refusal comes from the
    // rule and not from the kernel. The folder breaks two rules at once, and the message names the
    // owner, so that one is tested first.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another user";
    std::string err;
    EXPECT_TRUE(inChild([this] { return writeRaisesTheError(files); }, true, &err));
    expectRefusalLine(err, path, "the folder " + dir + " is owned by root (uid 0), not by you");
    expectUnchanged();
}

TEST_F(FailedWrites, UnwritableDirectory)
{
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tmp.path() + "/config").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    std::string err;
    EXPECT_TRUE(inChild([this] { return writeRaisesTheError(files); }, true, &err));
    // Run as root, the child is nobody in root's folder and the owner rule answers first. Run as a
    // user, the folder is the child's own and passes the rule, so the save gets as far as creating
    // the temporary file.
    expectRefusalLine(err, path,
                      ::geteuid() == 0
                          ? "the folder " + dir + " is owned by root (uid 0)"
                          : "cannot create a temporary file in " + dir + ": Permission denied");
    // Write permission has to come back, because without it an ordinary user cannot delete what is
    // in the folder.
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    expectUnchanged();
}

TEST_F(FailedWrites, DiskFull)
{
    // A file size limit makes the temporary file's write fail half-way, as a full disk does.
    std::string err;
    EXPECT_TRUE(inChild(
        [this] {
            // The default action of SIGXFSZ kills the process. Ignored, it lets write() fail with
            // EFBIG, which is the error the message has to carry.
            std::signal(SIGXFSZ, SIG_IGN);
            // The text to save has 43 bytes, so the first 16 fit and the rest fails inside the
            // [Settings] line. The limit holds for regular files and leaves the stderr pipe alone.
            const rlimit limit {16, 16};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && writeRaisesTheError(files);
        },
        false, &err));
    expectRefusalLine(err, path, ": File too large");
    expectUnchanged();
}

TEST_F(FailedWrites, ReadOnlyBindMountOverTheFile)
{
    // A child in its own mount namespace binds the file read-only over itself.
    std::string err;
    const bool raised = inChild(
        [this] {
            // The tree is made private first, so that the mounts do not spread to the parent's
            // namespace. The bind takes two calls because the kernel ignores MS_RDONLY on the
            // first one and applies it on the remount.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                        nullptr) != 0) {
                std::fputs("no mount namespace\n", stderr);
                ::_exit(4);
            }
            return writeRaisesTheError(files);
        },
        false, &err);
    // The text on stderr separates a machine that does not allow mounts, where the test is
    // skipped, from a write that went through, where it must fail.
    if (!raised && err == "no mount namespace\n")
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_TRUE(raised);
    // Only the file is on the read-only mount; the folder around it still takes new files. A check
    // of the folder alone would not find the reason.
    expectRefusalLine(err, path, "is on a read-only file system");
    expectUnchanged();
}

TEST_F(ProfileFiles, PathThatIsADirectory)
{
    // mkpath makes a folder with the settings file's own name, and the parents above it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    EXPECT_EQ(files.readString("Settings", "Style", "QUORVANE.INI"), std::nullopt);
    EXPECT_FALSE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
    EXPECT_TRUE(QDir(QString::fromStdString(path)).exists());
    EXPECT_TRUE(strayFiles(dir).isEmpty());
}

TEST_F(ProfileFiles, SettingsDirectoryIsAFile)
{
    // A plain file stands where the settings folder should go, so the folder can neither be found
    // nor created. The file must keep its content.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp.path() + "/config")));
    writeAll(dir, "not a directory");
    EXPECT_FALSE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
    EXPECT_EQ(readAll(dir), "not a directory");
}

TEST_F(ProfileFiles, LinkedFileStaysALink)
{
    ASSERT_TRUE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
    const std::string real = tmp.path() + "/dotfiles.ini";
    writeAll(real, "[Settings]\nStyle=1\n");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);

    const ino_t before = inodeOf(real);
    ASSERT_TRUE(files.writeString("Settings", "Style", "2", "QUORVANE.INI"));
    struct stat st {};
    // lstat looks at the link itself. A save that renamed its temporary file over the settings
    // path would have turned the link into a plain file and left the target with the old text.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readAll(real), "[Settings]\nStyle=2\n");
    EXPECT_NE(inodeOf(real), before); // replaced whole by a rename beside it
    EXPECT_EQ(files.readString("Settings", "Style", "QUORVANE.INI"), "2");
}

TEST_F(ProfileFiles, DanglingLinkIsWrittenThrough)
{
    // A dotfiles manager links the settings file before there is one to link to.
    ASSERT_TRUE(files.writeString("Settings", "Style", "1", "QUORVANE.INI")); // makes the dir
    const std::string dotfiles = tmp.path() + "/dotfiles";
    ASSERT_EQ(::mkdir(dotfiles.c_str(), 0700), 0);
    const std::string real = dotfiles + "/quorvane.ini";
    const struct {
        const char* what;
        // The relative target is taken from the link's own folder: config/quorvane/../../dotfiles
        // is the dotfiles folder beside config. Read from the working directory it would lead
        // elsewhere.
        std::string link;    // what the settings path points to
        std::string between; // a second link that path leads through, to link
    } cases[] = {
        {"absolute", real, ""},
        {"relative", "../../dotfiles/quorvane.ini", ""},
        {"through a second link", dotfiles + "/hop", real},
    };
    std::vector<std::string> lines;
    files.report = [&](const std::string& line) { lines.push_back(line); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path.c_str());
        ::unlink(real.c_str());
        ::unlink((dotfiles + "/hop").c_str());
        ASSERT_EQ(::symlink(c.link.c_str(), path.c_str()), 0);
        // In the third case the settings path leads to hop and hop leads to the real file, so
        // following a single step would end at a link.
        if (!c.between.empty()) {
            ASSERT_EQ(::symlink(c.between.c_str(), c.link.c_str()), 0);
        }
        // A link with nothing behind it reads like a missing file, not like an error.
        EXPECT_EQ(files.readString("Settings", "Style", "QUORVANE.INI"), std::nullopt);

        EXPECT_TRUE(files.writeString("Settings", "Style", "2", "QUORVANE.INI"));
        EXPECT_EQ(readAll(real), "[Settings]\nStyle=2\n");
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        // The file is new, so it gets the private mode of a first save even though it lies outside
        // the settings folder.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(files.readString("Settings", "Style", "QUORVANE.INI"), "2");
        EXPECT_TRUE(lines.empty());
        // Counts what the save left beside the target: quorvane.ini alone, or with the hop link
        // two entries. One more would be a leftover temporary file.
        EXPECT_EQ(QDir(QString::fromStdString(dotfiles))
                      .entryList(QDir::Hidden | QDir::Files | QDir::System)
                      .size(),
                  c.between.empty() ? 1 : 2);
    }

    // Into a folder that does not exist, or a loop: refused, saying so.
    const struct {
        const char* what;
        std::string link;
        // The reason names the place that stopped the save, which can be far from the settings
        // path: the missing folder, the start of the loop, or the link whose target ends in a
        // slash.
        std::string why;
    } refused[] = {
        {"missing folder", dotfiles + "/gone/quorvane.ini",
         "the folder " + dotfiles + "/gone of the link's target " + dotfiles +
             "/gone/quorvane.ini: No such file or directory"},
        {"loop", path, "too many links from " + path},
        {"a folder", dotfiles + "/", "the link " + path + " leads to a folder"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        ::unlink(path.c_str());
        ASSERT_EQ(::symlink(c.link.c_str(), path.c_str()), 0);
        lines.clear();
        EXPECT_FALSE(files.writeString("Settings", "Style", "3", "QUORVANE.INI"));
        // Exactly one line per failed save, and compared whole. lines is cleared for each row, so
        // an earlier message cannot stand in for a missing one.
        EXPECT_EQ(lines,
                  std::vector<std::string> {"cannot save settings to " + path + ": " + c.why});
        EXPECT_TRUE(strayFiles(dir).isEmpty());
    }
}

TEST_F(ProfileFiles, LinkedConfigFolder)
{
    // ~/.config itself a link into a dotfiles tree.
    const std::string realConfig = tmp.path() + "/dotfiles-config";
    ASSERT_EQ(::mkdir(realConfig.c_str(), 0700), 0);
    // The link is made before the first save, so the quorvane folder has to be created through it,
    // inside the real one.
    ASSERT_EQ(::symlink(realConfig.c_str(), (tmp.path() + "/config").c_str()), 0);
    ASSERT_TRUE(files.writeString("Settings", "Style", "2", "QUORVANE.INI"));
    EXPECT_EQ(readAll(realConfig + "/quorvane/QUORVANE.INI"), "[Settings]\nStyle=2\n");
    EXPECT_TRUE(strayFiles(dir).isEmpty());
}

TEST_F(ProfileFiles, HardLinkedFileIsReplacedWithANote)
{
    // An atomic save makes a new file: the other name keeps the old text, and the user is told.
    ASSERT_TRUE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
    const std::string other = tmp.path() + "/hard.ini";
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    std::vector<std::string> lines;
    files.report = [&](const std::string& line) { lines.push_back(line); };

    ASSERT_TRUE(files.writeString("Settings", "Style", "2", "QUORVANE.INI"));
    EXPECT_EQ(readAll(path), "[Settings]\nStyle=2\n");
    EXPECT_EQ(readAll(other), "[Settings]\nStyle=1\n");
    EXPECT_EQ(lines, std::vector<std::string> {
                         "settings saved to " + path +
                         " as a new file: it had 2 hard links, and the other names keep the old "
                         "settings (a save replaces the file whole; link it symbolically to share "
                         "it)"});
    // The save above gave the settings path a file of its own with a link count of 1, so the next
    // save has nothing to tell. The note comes once, not with each save.
    lines.clear();
    ASSERT_TRUE(files.writeString("Settings", "Style", "3", "QUORVANE.INI"));
    EXPECT_TRUE(lines.empty());
}

// As root: the settings folder is handed to "nobody", who then saves in a child.
class OtherUsersFiles : public ProfileFiles {
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body as well, so the tests below can rely on running
        // as root.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to make files of another user";
        ASSERT_TRUE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
        // nobody needs to pass through the temporary folder to reach config. The two folders below
        // it are handed over, while the file in them stays root's.
        ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
        giveToNobody(tmp.path() + "/config");
        giveToNobody(dir);
    }

    static void giveToNobody(const std::string& p)
    {
        // lchown changes the entry itself, so a link given here would not pass the new owner on to
        // its target.
        ASSERT_EQ(::lchown(p.c_str(), kNobody, kNobody), 0) << p;
    }

    // Saves Style=2 as nobody: whether it went through, and what went to stderr.
    bool saveAsNobody(std::string& err)
    {
        return inChild(
            [this] { return files.writeString("Settings", "Style", "2", "QUORVANE.INI"); }, true,
            &err);
    }

    static uid_t ownerOf(const std::string& p)
    {
        struct stat st {};
        // The value for a failed lstat is neither root's 0 nor nobody's 65534, so a missing file
        // fails both comparisons.
        return ::lstat(p.c_str(), &st) == 0 ? st.st_uid : 12345;
    }

    static constexpr uid_t kNobody = 65534;
    const std::string before = "; by sudo\n[Settings]\nStyle=1\n";
};

TEST_F(OtherUsersFiles, RootsFileInTheUsersFolder)
{
    // "sudo vi" left the file root's: replaced by a file of the user's, as an editor does,
    // unless root's mode says read-only or the user cannot read what the file holds.
    const struct {
        mode_t mode;
        // The 0600 row is refused for reading, not for writing: a replacement made without the old
        // text would lose the settings and comments that the user cannot see.
        std::string why; // empty: saved
    } cases[] = {
        {0644, ""},
        {0664, ""},
        {0444, "is read-only (mode 0444)"},
        {0600, "cannot be read: Permission denied (owned by root (uid 0), mode 0600)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ::unlink(path.c_str());
        // The old file is removed first because a round that saved leaves one owned by nobody.
        // Written anew by root, the file belongs to root again.
        writeAll(path, before);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        std::string err;
        const bool saved = saveAsNobody(err);
        EXPECT_EQ(saved, c.why.empty());
        EXPECT_TRUE(strayFiles(dir).isEmpty()) << strayFiles(dir).join(' ').toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Holds for both outcomes: a refused save does not touch the file, and a replacement takes
        // over the mode of the file it replaces.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.why.empty()) {
            EXPECT_EQ(readAll(path), "; by sudo\n[Settings]\nStyle=2\n");
            EXPECT_EQ(st.st_uid, kNobody);
            EXPECT_EQ(err, "quorvane: settings saved to " + path +
                               " as a new file of yours: the old one was owned by root (uid 0)\n");
        } else {
            EXPECT_EQ(readAll(path), before);
            EXPECT_EQ(st.st_uid, 0u);
            // The path is there twice: the line's head names the settings path, and the reason
            // names the file that was looked at. With a link the two can differ.
            expectRefusalLine(err, path, path + " " + c.why);
        }
    }
}

TEST_F(OtherUsersFiles, RootsLinkIntoTheUsersFolder)
{
    // A provisioning tool, run as root, linked the file into the user's dotfiles.
    const std::string dotfiles = tmp.path() + "/dotfiles";
    ASSERT_EQ(::mkdir(dotfiles.c_str(), 0700), 0);
    giveToNobody(dotfiles);
    const std::string real = dotfiles + "/quorvane.ini";
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
    // The case rests on the link being root's, so that is made certain before the save.
    ASSERT_EQ(ownerOf(path), 0u);

    std::string err;
    EXPECT_TRUE(saveAsNobody(err)) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(readAll(real), "[Settings]\nStyle=2\n");
    EXPECT_EQ(ownerOf(real), kNobody);
    // The save went through the link and left it alone; replacing it would have made it nobody's.
    EXPECT_EQ(ownerOf(path), 0u);

    // Into a folder of root's (a system-wide copy): refused, saying whose folder it is.
    const std::string system = tmp.path() + "/system";
    ASSERT_EQ(::mkdir(system.c_str(), 0755), 0);
    writeAll(system + "/quorvane.ini", "[Settings]\nStyle=1\n");
    // Mode 0666 would let nobody write into this file, so its own permissions are no obstacle and
    // the folder's owner is what refuses.
    ASSERT_EQ(::chmod((system + "/quorvane.ini").c_str(), 0666), 0);
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink((system + "/quorvane.ini").c_str(), path.c_str()), 0);
    EXPECT_FALSE(saveAsNobody(err));
    expectRefusalLine(err, path, "the folder " + system + " is owned by root (uid 0), not by you");
    EXPECT_EQ(readAll(system + "/quorvane.ini"), "[Settings]\nStyle=1\n");
}

// Where another user could put or swap files, the write is refused: the file stays as it
// was and no temporary file is left.
TEST_F(ProfileFiles, WritesOnlyWhereNoOneElseCanWrite)
{
    ASSERT_TRUE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
    const std::string other = tmp.path() + "/elsewhere";
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    const std::string real = other + "/linked.ini";
    const bool root = ::geteuid() == 0;
    const uid_t me = ::geteuid();
    const gid_t myGroup = ::getegid();
    constexpr uid_t kNobody = 65534;

    // The directory written to is the settings directory, or a link's target's directory.
    const std::string all = "is writable by everyone";
    const std::string someoneElse =
        "is owned by " + platform::DescribeUser(kNobody) + ", not by you";
    const struct {
        const char* what;
        bool link;
        mode_t mode;
        uid_t owner;
        gid_t group;
        // Marks the rows that need another owner or group on the folder, which only root can set.
        // Without root they are left out and the remaining rows still run.
        bool needsRoot;
        std::string why; // empty: the write goes ahead
    } cases[] = {
        {"private", false, 0700, me, myGroup, false, ""},
        {"writable by all", false, 0777, me, myGroup, false, all + " (mode 0777)"},
        {"writable by others", false, 0703, me, myGroup, false, all + " (mode 0703)"},
        {"writable by all, sticky", false, 01777, me, myGroup, false, ""},
        {"owned by another user", false, 0755, kNobody, myGroup, true, someoneElse},
        {"writable by a shared group", false, 0770, me, kNobody, true,
         "is writable by group " + platform::DescribeGroup(kNobody) +
             ", whose members could replace the file (make it sticky or chmod g-w)"},
        {"writable by our own group", false, 0770, me, 0, true, ""}, // root's group: root only
        {"link, private target", true, 0700, me, myGroup, false, ""},
        {"link, target writable by all", true, 0777, me, myGroup, false, all + " (mode 0777)"},
        {"link, target sticky", true, 01777, me, myGroup, false, ""},
        {"link, target owned by another user", true, 0755, kNobody, myGroup, true, someoneElse},
    };
    std::vector<std::string> lines;
    files.report = [&](const std::string& line) { lines.push_back(line); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;
        const std::string file = c.link ? real : path;
        // The rule is applied to the folder that holds the real file. For a link that is the
        // target's folder, while the settings folder stays private and within the rules.
        const std::string where = c.link ? other : dir;
        ::unlink(path.c_str());
        writeAll(file, "[Settings]\nStyle=1\n");
        if (c.link) {
            ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
        }
        ASSERT_EQ(::chmod(where.c_str(), c.mode), 0);
        if (root) {
            ASSERT_EQ(::chown(where.c_str(), c.owner, c.group), 0);
        }

        lines.clear();
        const bool writes = c.why.empty();
        EXPECT_EQ(files.writeString("Settings", "Style", "2", "QUORVANE.INI"), writes);
        EXPECT_EQ(readAll(file), writes ? "[Settings]\nStyle=2\n" : "[Settings]\nStyle=1\n");
        // The one entry is the settings file, so neither a finished nor a refused save left a
        // temporary file behind.
        EXPECT_EQ(QDir(QString::fromStdString(where)).entryList(QDir::Files | QDir::Hidden).size(),
                  1);
        if (writes) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0],
                      "cannot save settings to " + path + ": the folder " + where + " " + c.why);
        }
        // The rows share the same two folders, so owner and mode go back to normal before the next
        // one. Otherwise a later row could be refused for the reason of an earlier one.
        if (root) {
            ASSERT_EQ(::chown(where.c_str(), me, myGroup), 0);
        }
        ASSERT_EQ(::chmod(where.c_str(), 0700), 0);
    }

    // A link that another user made is not the user's choice of file.
    if (root) {
        ::unlink(path.c_str());
        writeAll(real, "[Settings]\nStyle=1\n");
        ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
        // Only the link changes hands; its target and both folders still belong to the user, so no
        // other rule can cause the refusal.
        ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0);
        lines.clear();
        EXPECT_FALSE(files.writeString("Settings", "Style", "2", "QUORVANE.INI"));
        EXPECT_EQ(readAll(real), "[Settings]\nStyle=1\n");
        EXPECT_EQ(lines, std::vector<std::string> {
                             "cannot save settings to " + path + ": the link " + path +
                             " is owned by " + platform::DescribeUser(kNobody) +
                             "; only your own links and root's are followed"});
    }
}

TEST_F(ProfileFiles, UnchangedFileIsParsedOnce)
{
    ASSERT_TRUE(files.writeString("Settings", "Style", "0", "QUORVANE.INI")); // makes the dir
    writeAll(path, "[Settings]\nStyle=1\nFrequency=4\n[Desktop]\nHeight=80\n");
    // Counted from here, because the save and the file's earlier states may already have added to
    // the number.
    const std::size_t start = files.parseCount();
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(files.readString("Settings", "Style", "QUORVANE.INI"), "1");
        EXPECT_EQ(files.readString("desktop", "HEIGHT", "QUORVANE.INI"), "80");
        EXPECT_EQ(files.readString("Desktop", "Width", "QUORVANE.INI"), std::nullopt);
    }
    // The loop makes 33 reads, 11 of them for a key that is not there, and all are answered from a
    // single parse. A missing key must not cause the file to be parsed again.
    EXPECT_EQ(files.parseCount() - start, 1u);

    // Each write is one new state of the file, read back without another parse.
    ASSERT_TRUE(files.writeString("Desktop", "Height", "90", "QUORVANE.INI"));
    ASSERT_TRUE(files.writeString("Desktop", "Width", "300", "QUORVANE.INI"));
    EXPECT_EQ(files.readString("Desktop", "Height", "QUORVANE.INI"), "90");
    EXPECT_EQ(files.readString("Desktop", "Width", "QUORVANE.INI"), "300");
    // One for the loop and one for each of the two writes makes 3; the reads after the writes add
    // nothing.
    EXPECT_EQ(files.parseCount() - start, 3u);

    // A change from elsewhere is seen at once.
    writeAll(path, "[Desktop]\nHeight=70\n");
    EXPECT_EQ(files.readString("Desktop", "Height", "QUORVANE.INI"), "70");
    EXPECT_EQ(files.readString("Desktop", "Width", "QUORVANE.INI"), std::nullopt);
    // The new text came from outside the object, so it costs one parse more, the fourth, shared by
    // both reads.
    EXPECT_EQ(files.parseCount() - start, 4u);
}

TEST_F(ProfileFiles, SameSizeEditKeepingTheTimeIsSeen)
{
    // cp -p, touch -r and rsync -t set the old time again, so size and mtime can match.
    ASSERT_TRUE(files.writeString("Settings", "Style", "0", "QUORVANE.INI"));
    const time_t old = 1000000000;
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced by a rename");
        writeAll(path, "[Settings]\nStyle=1\n");
        setTimes(path, old);
        // This read matters for more than its value: it makes the object remember the state that
        // the edit below has to be told apart from.
        EXPECT_EQ(files.readString("Settings", "Style", "QUORVANE.INI"), "1");
        if (inPlace) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // Offset 17 is the digit: "[Settings]" and its newline take 11 bytes and "Style="
            // takes 6. The file keeps its inode, its size and, after setTimes, its modification
            // time.
            ASSERT_EQ(::pwrite(fd, "2", 1, 17), 1);
            ::close(fd);
        } else {
            writeAll(path + ".new", "[Settings]\nStyle=2\n");
            ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
        }
        // What still differs is the ctime, which moves on with each change and cannot be set back,
        // and in the renamed case the inode too. A check of size and modification time alone would
        // serve the old 1.
        setTimes(path, old);
        EXPECT_EQ(files.readString("Settings", "Style", "QUORVANE.INI"), "2");
    }
}

TEST_F(ProfileFiles, StaleTemporaryFilesGoOnTheNextSave)
{
    ASSERT_TRUE(files.writeString("Settings", "Style", "0", "QUORVANE.INI"));
    const time_t hourAgo = ::time(nullptr) - 3600;
    const struct {
        // A name counts as a leftover when it is a dot, the file's exact name, another dot and
        // then six letters or digits. Five or seven characters, a hyphen, a further suffix, other
        // letter case or no leading dot each keep a file.
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {".QUORVANE.INI.a1B2c3", true, true}, // what a killed write leaves
        {".QUORVANE.INI.ZZZZZZ", true, true},
        {".QUORVANE.INI.Zz9Yy8", false, false}, // young: another copy's write may be under way
        {".QUORVANE.INI.abcde", true, false},
        {".QUORVANE.INI.abcdefg", true, false},
        {".QUORVANE.INI.ab-def", true, false},
        {".QUORVANE.INI.abcdef.bak", true, false},
        {".quorvane.ini.abcdef", true, false},
        {"QUORVANE.INI.abcdef", true, false},
        {".OTHER.INI.abcdef", true, false},
    };
    for (const auto& c : cases) {
        writeAll(dir + "/" + c.name, "x");
        if (c.old)
            setTimes(dir + "/" + c.name, hourAgo);
    }
    // Only plain files of our own: not a directory, a link or another user's file.
    ASSERT_EQ(::mkdir((dir + "/.QUORVANE.INI.dir123").c_str(), 0700), 0);
    // The folder, the link and the other user's file all have matching names and old times, so
    // each is spared for what it is and not for its name or age.
    setTimes(dir + "/.QUORVANE.INI.dir123", hourAgo);
    ASSERT_EQ(::symlink("QUORVANE.INI", (dir + "/.QUORVANE.INI.lnk123").c_str()), 0);
    setTimes(dir + "/.QUORVANE.INI.lnk123", hourAgo);
    const bool root = ::geteuid() == 0;
    if (root) {
        writeAll(dir + "/.QUORVANE.INI.nob123", "x");
        ASSERT_EQ(::chown((dir + "/.QUORVANE.INI.nob123").c_str(), 65534, 65534), 0);
        setTimes(dir + "/.QUORVANE.INI.nob123", hourAgo);
    }
    // Taken before both saves as the state to compare with. The folder is not in this list, hence
    // its own check at the end.
    const QStringList all = strayFiles(dir);

    // A failed save takes nothing away.
    files.beforeRename = [](const std::string&) { return false; };
    EXPECT_FALSE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
    // Both lists come from the same sorted listing, so joined they can be compared as one string,
    // and a failure prints the names.
    EXPECT_EQ(strayFiles(dir).join(' ').toStdString(), all.join(' ').toStdString());

    files.beforeRename = nullptr;
    ASSERT_TRUE(files.writeString("Settings", "Style", "1", "QUORVANE.INI"));
    QStringList left = all;
    for (const auto& c : cases) {
        // The spared link and the other user's file are not in cases, so they stay in left and
        // have to be found on disk.
        if (c.removed)
            left.removeAll(QString::fromLatin1(c.name));
    }
    EXPECT_EQ(strayFiles(dir).join(' ').toStdString(), left.join(' ').toStdString());
    EXPECT_TRUE(QDir(QString::fromStdString(dir + "/.QUORVANE.INI.dir123")).exists());
}

TEST_F(ProfileFiles, SuccessfulWritesLeaveNoTemporaryFiles)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(files.writeString("Settings", "Style", std::to_string(i), "QUORVANE.INI"));
    EXPECT_TRUE(strayFiles(dir).isEmpty());
    EXPECT_EQ(readAll(path), "[Settings]\nStyle=4\n");
}

TEST(ProfileDirectory, FromTheEnvironment)
{
    // The old values are kept because the environment belongs to the whole test program. The
    // checks below use EXPECT and not ASSERT, so a failing one does not return before the values
    // are put back.
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    qputenv("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(platform::defaultProfileDirectory(), "/cfg/quorvane");
    qputenv("XDG_CONFIG_HOME", "relative/cfg"); // not absolute: ignored
    EXPECT_EQ(platform::defaultProfileDirectory(), "/home/someone/.config/quorvane");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::defaultProfileDirectory(), "/home/someone/.config/quorvane");
    qputenv("HOME", oldHome);
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so each can be restored as it was.
    if (oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldXdg);
}

TEST_F(ProfileFiles, CApiCopiesAtMostSizeMinusOne)
{
    platform::ScopedBackend<platform::IPrivateProfile> scope(files);
    ASSERT_TRUE(platform::WritePrivateProfileStringA("Settings", "Style", "12345", "QUORVANE.INI"));
    // Filled with x so that the closing NUL must come from the call. With size 4 there is room for
    // three characters and the NUL: "12345" arrives as "123", and the result 3 counts the
    // characters without the NUL.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(
        platform::GetPrivateProfileStringA("Settings", "Style", "", buffer, 4, "QUORVANE.INI"), 3u);
    EXPECT_EQ(std::string(buffer), "123");
    // The default is cut by the same limit as a stored value: "dflt" arrives as "dfl".
    EXPECT_EQ(
        platform::GetPrivateProfileStringA("Settings", "None", "dflt", buffer, 4, "QUORVANE.INI"),
        3u);
    EXPECT_EQ(std::string(buffer), "dfl");
    // A null default counts as an empty string: the buffer is still written, with just the NUL.
    EXPECT_EQ(
        platform::GetPrivateProfileStringA("Settings", "None", nullptr, buffer, 4, "QUORVANE.INI"),
        0u);
    EXPECT_EQ(std::string(buffer), "");
}

} // namespace

namespace {

// A damaged or hand-edited file: the readable keys read, the rest give defaults, and a write
// keeps every byte it does not change.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir))); }

    TempDir tmp;
    std::string dir = tmp.path() + "/quorvane";
    std::string path = dir + "/QUORVANE.INI";
    platform::FileProfile files {dir};
    // The backend is installed for the whole test, so ini below reaches files. It is declared
    // after files and is therefore removed before files is destroyed.
    platform::ScopedBackend<platform::IPrivateProfile> scope {files};
    TIniFile ini {"QUORVANE.INI"};
};

// A fixed arithmetic sequence instead of real randomness, so a failure can be repeated from its
// seed. Unsigned overflow wraps by definition. Bits 16 to 23 are used because the lowest bits of
// such a sequence repeat quickly: seed 1 gives 0x41C67EA6 and the first byte 0xC6.
std::string garbage(std::size_t size, unsigned seed)
{
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return out;
}

TEST_F(BadInput, BinaryGarbageAroundAReadableSection)
{
    const std::string head = garbage(64 * 1024, 1);
    // The newline in front ends whatever line the garbage broke off in, so the header starts a
    // line of its own.
    const std::string text = head + "\n[Settings]\nFrequency=4\n";
    writeAll(path, text);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 4);
    EXPECT_EQ(ini.ReadInt("Settings", "Style", 0), 0);
    ini.WriteInt("Settings", "Style", 2);
    // The new key goes to the end of the [Settings] section, and the 64 KiB in front of it come
    // back unchanged.
    EXPECT_EQ(readAll(path), text + "Style=2\n");
}

TEST_F(BadInput, GarbageOnly)
{
    const std::string text = garbage(4096, 7);
    writeAll(path, text);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 3);
    ini.WriteInt("Settings", "Frequency", 1);
    const std::string after = readAll(path);
    // Nothing in the garbage serves as a [Settings] section, so one is added after it. Only the
    // old bytes are compared, not how the new part is set off from them.
    EXPECT_EQ(after.substr(0, text.size()), text);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 1);
}

TEST_F(BadInput, NulBytes)
{
    const std::string text("[Settings]\nStyle=\0\nFrequency=4\0junk\nAlwaysOnTop=1\n"
                           "[Desk\0top]\nHeight=5\n",
                           66);
    writeAll(path, text);
    EXPECT_EQ(ini.ReadInt("Settings", "Style", 0), 0);
    // The value goes on past the NUL, and "4", NUL, "junk" is no number, so the default is used
    // and not the 4 in front.
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 3);
    EXPECT_TRUE(ini.ReadFlag("Settings", "AlwaysOnTop", false));
    EXPECT_EQ(ini.ReadInt("Desktop", "Height", 67), 67);
    ini.WriteInt("Settings", "Style", 1);
    std::string expected = text;
    // Byte 17, after the 11 bytes of the header line and the 6 of "Style=", is the NUL that was
    // the old value. The write puts the digit in its place and the length stays the same.
    expected.replace(17, 1, "1");
    EXPECT_EQ(readAll(path), expected);
}

TEST_F(BadInput, HugeLines)
{
    // Two lines that together nearly reach the size limit.
    const std::string huge(static_cast<std::size_t>(platform::kMaxProfileSize - 64) / 2, '1');
    const std::string text = huge + "\n[Settings]\nStyle=" + huge + "\nFrequency=4";
    writeAll(path, text);
    // Reading cuts the value at 1023 characters, but the cut never reaches the disk: the save of
    // another key below keeps the full line.
    EXPECT_EQ(ini.ReadText("Settings", "Style", ""), std::string(1023, '1'));
    EXPECT_EQ(ini.ReadInt("Settings", "Style", 0), 0); // 1023 digits: out of range
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 4);
    ini.WriteInt("Settings", "Frequency", 1);
    EXPECT_EQ(readAll(path), huge + "\n[Settings]\nStyle=" + huge + "\nFrequency=1");
}

TEST_F(BadInput, OversizedFileIsLeftAlone)
{
    writeAll(path, "[Settings]\nFrequency=4\n");
    ASSERT_EQ(::truncate(path.c_str(), 65 * 1024 * 1024), 0); // sparse: cheap to make
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 3);
    // To a reader the file counts as absent, yet the write must not act on that and put a small
    // new file over the user's data.
    EXPECT_THROW(ini.WriteInt("Settings", "Frequency", 1), platform::EIniFileException);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 65 * 1024 * 1024);
}

TEST_F(BadInput, SizeLimit)
{
    // Up to the limit the file is read and written; NULs pad it (a sparse file: cheap).
    writeAll(path, "[Settings]\nFrequency=4\n");
    // Growing a file with truncate fills it with NULs, so it now has exactly the permitted size
    // and its settings still stand at the start.
    ASSERT_EQ(::truncate(path.c_str(), platform::kMaxProfileSize), 0);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 4);
    // 4 becomes 5, one byte for one byte, so the size stays at the limit. The next write would add
    // "Style=1" and its newline, 8 bytes too many.
    ini.WriteInt("Settings", "Frequency", 5);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 5);
    // A write that would take it over the limit is refused: the file would then read as absent.
    EXPECT_THROW(ini.WriteInt("Settings", "Style", 1), platform::EIniFileException);
    // The refusal comes before anything is replaced: the size is the same and the 5 saved earlier
    // is still read.
    EXPECT_EQ(sizeOf(path), platform::kMaxProfileSize);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 5);

    // One byte more and it is not a settings file.
    ASSERT_EQ(::truncate(path.c_str(), platform::kMaxProfileSize + 1), 0);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 3);
    EXPECT_THROW(ini.WriteInt("Settings", "Frequency", 1), platform::EIniFileException);
    EXPECT_EQ(sizeOf(path), platform::kMaxProfileSize + 1);
}

TEST_F(BadInput, ByteOrderMarkFromAnEditor)
{
    // Properties OK writes the six keys: they go into the user's section, not a new one.
    const std::string text = kBom + "[Settings]\r\nFrequency=4\r\nStyle=1\r\n";
    writeAll(path, text);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 4);
    EXPECT_EQ(ini.ReadInt("Settings", "Style", 0), 1);
    ini.WriteInt("Settings", "Frequency", 2);
    // Writes the value that is already there. The line must stay where it is and not be added a
    // second time.
    ini.WriteInt("Settings", "Style", 1);
    EXPECT_EQ(readAll(path), kBom + "[Settings]\r\nFrequency=2\r\nStyle=1\r\n");
}

TEST_F(BadInput, PipeInPlaceOfTheFileDoesNotHang)
{
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A plain
    // blocking open would show up as a test that never ends.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 3);
    EXPECT_THROW(ini.WriteInt("Settings", "Frequency", 1), platform::EIniFileException);
}

TEST_F(BadInput, MixedLineEndsAndBrokenLines)
{
    const std::string text = "[Settings\r\n"
                             "Frequency=1\r\n" // no section yet: not read
                             "[Settings]\r\n"
                             "Style\r\n"
                             "Style=1\r\n"
                             "Frequency=4\r"; // last line ends in a bare CR
    writeAll(path, text);
    // The line "Style" without an equals sign is passed over, and the search goes on to "Style=1"
    // below it.
    EXPECT_EQ(ini.ReadInt("Settings", "Style", 0), 1);
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 4);
    ini.WriteInt("Settings", "StartStats", 1);
    // The last line already ends in a CR, so the added \n completes it to the CRLF used in the
    // rest of the file. The new line then gets a full \r\n.
    EXPECT_EQ(readAll(path), text + "\nStartStats=1\r\n");
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 4);
    EXPECT_TRUE(ini.ReadFlag("Settings", "StartStats", false));
}

} // namespace

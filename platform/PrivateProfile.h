#pragma once
// Private-profile stand-in: GetPrivateProfileStringA and WritePrivateProfileStringA over INI
// text files. A bare file name lives in one settings directory; the real backend takes that
// directory as an argument; the program gives it the user's configuration directory.

#include "Backend.h"
#include "Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A larger file is not a settings file (a real one is well under 1 KiB): reads see no file,
// and a write fails, also one that would take the file past it. The cap bounds what a runaway
// or hostile file costs in time and memory, at every start.
inline constexpr std::int64_t kMaxProfileSize = 1024 * 1024;

// A file last changed less than this long ago could change again without its size or times
// showing it (times as coarse as 2 s on some file systems), so its bytes are compared when it
// is used again.
inline constexpr int kProfileSettleMs = 3000;

// The two profile calls. Section and key names match without regard to (ASCII) case.
class IPrivateProfile {
public:
    virtual ~IPrivateProfile() = default;
    // The value of key in section, or nothing when the file, the section or the key is absent.
    virtual std::optional<std::string> readString(const std::string& section,
                                                  const std::string& key,
                                                  const std::string& fileName) = 0;
    // Sets key in section to value, keeping every other line of the file. False on failure,
    // with the file as it was before.
    virtual bool writeString(const std::string& section, const std::string& key,
                             const std::string& value, const std::string& fileName) = 0;
};

// Copies the value, or defaultText when there is none, into returned: at most size - 1
// characters and a terminating NUL. Returns the number of characters copied.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* returned, DWORD size, const char* fileName);
// Nonzero on success, 0 on failure.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);

// The INI text layer, free of files so the fakes and the fuzzer share it.
namespace profile {

// First value of key in the first section named section that holds it. Lines end in LF or
// CRLF; blanks around names and values are dropped; ";" and "#" lines are comments; a "["
// line without "]" is not a header. A UTF-8 byte-order mark at the start is not part of the
// first line.
std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The text with key set to value: the first such key is changed in place, a missing key is
// added after the last entry of the first such section, a missing section is added at the end.
// Every other byte, a byte-order mark included, stays as it was. Nothing when a name or the
// value could not be stored as one line that reads back the same (line breaks, NUL, "=" or "]"
// in a name, outer blanks).
std::optional<std::string> setValue(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view value);

} // namespace profile

// $XDG_CONFIG_HOME/quorvane when that is an absolute path, else $HOME/.config/quorvane.
std::string defaultProfileDirectory();

// Profile files on disk. A bare name resolves in the directory given; an absolute path is used
// as it is. Each write replaces the file atomically: a temporary file beside it is written,
// flushed to disk and renamed over it, so the old file stays whole until the new one is; a
// link there is kept and its target replaced. Writes go only into a directory of the user's
// own that no one else may write to (unless it is sticky), and a save removes the temporary
// files that killed writes of the same file left behind.
// The file last read or written stays parsed while its identity, size and times are unchanged,
// so a run of reads and writes costs one parse per state of the file.
class FileProfile final : public IPrivateProfile {
public:
    explicit FileProfile(std::string directory);
    ~FileProfile() override;

    std::optional<std::string> readString(const std::string& section, const std::string& key,
                                          const std::string& fileName) override;
    bool writeString(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& fileName) override;

    std::string pathFor(const std::string& fileName) const;
    const std::string& directory() const { return m_directory; }

    // Test seam: called with the finished temporary file just before the rename. Returning
    // false stops the write there, as a crash or power cut would.
    std::function<bool(const std::string& tempPath)> beforeRename;

    // Test seam: how many times a file's text has been parsed.
    std::size_t parseCount() const { return m_parses; }

private:
    struct Parsed;
    enum class Load { Ok, Missing, Failed };
    // Brings m_parsed up to the file at path when there is one.
    Load load(const std::string& path);

    std::string m_directory;
    std::unique_ptr<Parsed> m_parsed;
    std::size_t m_parses = 0;
};

} // namespace platform

#pragma once
// The file backend of the private-profile calls: settings files on disk, each write atomic.
// A bare file name lives in one settings directory, which the backend takes as an argument.

#include "platform/api/PrivateProfile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace platform {

// A larger file is not a settings file (a real one is well under 1 KiB): reads see no file,
// and a write fails, also one that would take the file past it. The cap bounds what a runaway
// or hostile file costs in time and memory, at every start.
inline constexpr std::int64_t kMaxProfileSize = std::int64_t {1024} * 1024;

// A file last changed less than this long ago could change again without its size or times
// showing it (times as coarse as 2 s on some file systems), so its bytes are compared when it
// is used again.
inline constexpr int kProfileSettleMs = 3000;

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

    // Test seam: called with the finished temporary file just before the rename. Returning
    // false stops the write there, as a crash or power cut would.
    std::function<bool(const std::string& tempPath)> beforeRename;

    // Where the one-line reason of a refused write goes, and the note on a write that did more
    // than change the text (a hard link broken, the file made the user's): stderr, unless a
    // test takes the lines.
    std::function<void(const std::string& line)> report;

    // Test seam: how many times a file's text has been parsed.
    std::size_t parseCount() const { return m_parses; }

private:
    struct Parsed;
    enum class Load { Ok, Missing, Failed };
    // Brings m_parsed up to the file at path when there is one.
    Load load(const std::string& path);

    // Takes the text just written as the parse of the file at path, when the file there is
    // still the one written.
    void remember(const std::string& path, const struct stat& written, std::string text);

    // One line to the user, through report.
    void say(const std::string& line) const;

    std::string m_directory;
    std::unique_ptr<Parsed> m_parsed;
    std::size_t m_parses = 0;
};

} // namespace platform

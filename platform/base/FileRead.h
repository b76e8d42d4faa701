#pragma once
// Reading files whole: the one loop over read(2) that the settings files and the /proc
// statistics share.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace platform {

enum class ReadStatus { Ok, Missing, Failed };

// The first bytes of the file at path, up to room of them, into buffer: the number read,
// nothing when the file cannot be opened or read. No stat(): /proc files report size 0, and
// the statistics read every tick allocate nothing.
std::optional<std::size_t> ReadFilePrefix(const std::string& path, char* buffer, std::size_t room);

// A regular file whole into out, with its state at the time of the read when info is given.
// Missing when there is no such file; Failed when it cannot be read, is no regular file (a
// FIFO in its place does not hang the read) or holds more than maxSize bytes.
ReadStatus ReadRegularFile(const std::string& path, std::string& out, std::int64_t maxSize,
                           struct stat* info = nullptr);

} // namespace platform

/*
 * Reads files through read(2), either a prefix into the caller's buffer or a regular file whole
 * into a string. Both readers loop, since one read may deliver less than was asked for, and both
 * close the descriptor on every return after a successful open.
 */
#include "FileRead.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// One read(2), again when a signal interrupts it.
ssize_t readOnce(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

std::optional<std::size_t> ReadFilePrefix(const std::string& path, char* buffer, std::size_t room)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::size_t used = 0;
    while (used < room) {
        const ssize_t n = readOnce(fd, buffer + used, room - used);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return used;
}

ReadStatus ReadRegularFile(const std::string& path, std::string& out, std::int64_t maxSize,
                           struct stat* info)
{
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once, so the S_ISREG test
    // below can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxSize) {
        ::close(fd);
        return ReadStatus::Failed;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = readOnce(fd, chunk, sizeof chunk);
        // The file may grow after fstat, so the limit is tested before each append: with maxSize
        // 10 and 8 bytes held, a read of 3 fails, and out keeps those 8 bytes.
        if (n < 0 || static_cast<std::int64_t>(out.size()) + n > maxSize) {
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (info)
        *info = st;
    return ReadStatus::Ok;
}

} // namespace platform

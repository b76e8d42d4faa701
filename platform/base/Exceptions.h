#pragma once
// The error classes of the forms library that the program raises or catches.

#include <stdexcept>
#include <string>

namespace platform {

// Base of every error the application's error report shows; the report appends ".".
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class ERegistryException final : public Exception {
public:
    using Exception::Exception;
};

class EIniFileException final : public Exception {
public:
    using Exception::Exception;
};

// 32-bit overflow detected by checked arithmetic.
class EIntOverflow final : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
};

// Thrown by Halt(): an orderly end of the process that unwinds every live object (so
// destructors, such as the tray icon's, still run) up to main(), which returns the code.
// Deliberately not derived from std::exception so no error report catches it.
struct HaltRequest {
    int exitCode = 0;
};

[[noreturn]] inline void Halt(int exitCode) { throw HaltRequest {exitCode}; }

} // namespace platform

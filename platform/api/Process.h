#pragma once
// The running program itself.

#include <string>

namespace platform {

// The full path of the program's own file, as the system reports it (/proc/self/exe);
// empty when the system does not say.
std::string ProgramFilePath();

} // namespace platform

// Where this program's executables are: the small `quorvelle` command and
// the program it starts, `quorvelle-app`, beside it in a build tree and in
// libexec once installed.
#pragma once

#include <string>

namespace quorvelle {

// The running executable's path ("" when it can't be read).
std::string own_executable();

// The program's executable for the `quorvelle` command at `command`: the
// first of <dir>/quorvelle-app and <dir>/../libexec/quorvelle/quorvelle-app
// that exists, else the latter (starting it then says what is missing).
std::string program_executable(const std::string& command);

}  // namespace quorvelle

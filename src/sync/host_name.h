// The name this machine goes by on its network: a new device's name.
#pragma once

#include <string>

namespace quorvelle {

// The host name, or "" when the system has none to tell.
std::string host_name();

}  // namespace quorvelle

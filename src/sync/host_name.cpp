/*
 * Reads the host name through gethostname, keeping the buffer's last byte zero.
 */
#include "sync/host_name.h"

#include <unistd.h>

#include <climits>

namespace quorvelle {

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace quorvelle

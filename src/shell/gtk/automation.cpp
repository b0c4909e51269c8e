/*
 * QUORVELLE_ALLOW_AUTOMATION fixes the answer at compile time; nothing changes it at run time.
 */
#include "shell/gtk/automation.h"

namespace quorvelle::shell::gtk {

bool automation_allowed() {
#ifdef QUORVELLE_ALLOW_AUTOMATION
  return true;
#else
  return false;
#endif
}

}  // namespace quorvelle::shell::gtk

// Which display the program uses, from the session's environment: X11,
// Wayland with layer surfaces, or plain Wayland (QUORVELLE_BACKEND may ask).
#pragma once

#include "shell/display_choice.h"

namespace quorvelle::shell::gtk {

DisplayPath choose_display();

}  // namespace quorvelle::shell::gtk

// Event sounds of the desktop's sound theme, played through libcanberra.
#pragma once

#include <string_view>

#include "result.h"

namespace quorvelle::shell::gtk {

// Plays the theme's sound for `event_id` ("complete") once, without
// waiting for it to end. Main thread only.
Status play_theme_sound(std::string_view application_id, std::string_view event_id,
                        std::string_view description);

}  // namespace quorvelle::shell::gtk

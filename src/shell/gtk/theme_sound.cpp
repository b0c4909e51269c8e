#include "shell/gtk/theme_sound.h"

#include <canberra.h>

#include <string>

namespace quorvelle::shell::gtk {
namespace {

// One context for the program's life: opening the sound server is the slow
// part, and the first alert may be hours away, so it is opened on first use.
ca_context* shared_context(std::string_view application_id, int& error) {
  static ca_context* context = nullptr;
  if (context != nullptr) return context;
  ca_context* created = nullptr;
  if ((error = ca_context_create(&created)) < 0) return nullptr;
  ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Quorvelle", CA_PROP_APPLICATION_ID,
                          std::string(application_id).c_str(), CA_PROP_APPLICATION_ICON_NAME,
                          std::string(application_id).c_str(), nullptr);
  if ((error = ca_context_open(created)) < 0) {
    ca_context_destroy(created);
    return nullptr;
  }
  context = created;
  return context;
}

}  // namespace

Status play_theme_sound(std::string_view application_id, std::string_view event_id,
                        std::string_view description) {
  int error = 0;
  ca_context* context = shared_context(application_id, error);
  if (context == nullptr) return Failure{"Failed to open the sound server", ca_strerror(error)};
  error = ca_context_play(context, 0, CA_PROP_EVENT_ID, std::string(event_id).c_str(),
                          CA_PROP_EVENT_DESCRIPTION, std::string(description).c_str(),
                          CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
  if (error < 0) return Failure{"Failed to play a sound", ca_strerror(error)};
  return success();
}

}  // namespace quorvelle::shell::gtk

/*
 * Fills in only the two save-metadata fields; everything else keeps the defaults declared with its
 * member.
 */
#include "state/app_state.h"

#include <chrono>

#include "state/timestamp.h"

namespace quorvelle {

AppState create_empty_state() {
  AppState state;
  state.meta.lastSavedAt = host_timestamp(std::chrono::system_clock::now());
  state.meta.appVersion = std::string(kAppVersion);
  return state;
}

}  // namespace quorvelle

// The name the running program is known by on the session bus, so that a
// second launch finds it.
#pragma once

#include <filesystem>
#include <string>

namespace quorvelle {

inline constexpr const char* kApplicationId = "org.quorvelle.Quorvelle";

// kApplicationId for the usual data directory; for any other (a test's, or
// XDG_DATA_HOME pointed elsewhere) the id gets a suffix of its own, so that
// only a launch on the same data directory reaches a running copy.
std::string application_id_for(const std::filesystem::path& state_directory,
                               const std::filesystem::path& usual_state_directory);

}  // namespace quorvelle

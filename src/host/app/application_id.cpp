/*
 * Gives the usual data directory the plain application id, and any other directory that id with a
 * hash of its path added.
 */
#include "host/app/application_id.h"

#include <cstdint>
#include <cstdio>

namespace quorvelle {

std::string application_id_for(const std::filesystem::path& state_directory,
                               const std::filesystem::path& usual_state_directory) {
  // Compares the paths as text: "a/./b" equals "a/b", but links are not followed.
  if (state_directory.lexically_normal() == usual_state_directory.lexically_normal()) {
    return kApplicationId;
  }
  // FNV-1a: stable across runs and builds, which std::hash is not.
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : state_directory.lexically_normal().string()) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  char suffix[24];
  // The letter is needed because a part of a bus name can't begin with a digit.
  std::snprintf(suffix, sizeof suffix, ".D%016llx", static_cast<unsigned long long>(hash));
  return std::string(kApplicationId) + suffix;
}

}  // namespace quorvelle

// Small helpers shared by the host tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "state/app_state.h"

namespace quorvelle::testing {

// Opens in binary so the bytes come back unchanged. A file that can't be opened gives an empty
// string, not an error.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed by the
// end of the statement and a read right after sees the text.
inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string fixture(const std::string& name) {
  return read_file(std::string(QUORVELLE_FIXTURES) + "/" + name);
}

// A minimal valid document with one task, as compact JSON.
inline std::string minimal_document(const std::string& task_extra = "",
                                    const std::string& root_extra = "") {
  // Both extras are pasted in after a finished member, so each must bring its own leading comma,
  // as in ,"x":1.
  return R"({"score":0,"tasks":[{"id":"a","title":"t","createdAt":"c","updatedAt":"u",)"
         R"("status":"pending","history":[])" +
         task_extra +
         R"(}],"stats":{"totalCompleted":0,"todayCompleted":0,)"
         R"("lastCompletionDate":""},"meta":{"lastSavedAt":"x","appVersion":"0.0.0"},)"
         R"("preferences":{"alwaysOnTop":true})" +
         root_extra + "}";
}

}  // namespace quorvelle::testing

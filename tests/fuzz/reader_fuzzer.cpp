// libFuzzer entry for the state document's reader (see reader_check.h).
#include <cstddef>
#include <cstdint>

#include "reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvelle::fuzzing::check_reader(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

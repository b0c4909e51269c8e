// Which device this is, among the user's machines that share a sync folder:
//   <state directory>/sync/device.json   {"id": "…", "name": "…"}
// The id is made once, from random bytes, and never changes; it lives in
// the data directory, not in the folder or in settings.json, which people
// copy from machine to machine (two machines with one id would each take
// the other's records for their own). The name is the user's to change;
// it starts as the host name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"
#include "state/file_system.h"

namespace quorvelle {

struct DeviceIdentity {
  std::string id;
  std::string name;
};

// 16 to 32 of [a-z0-9]: what the folder's directories are named by.
bool is_device_id(std::string_view text);

// What a name may be: 1 to 64 bytes of UTF-8 without control characters,
// spaces at either end taken off. Fails with why not.
Result<std::string> device_name(std::string_view text);

// This device, made and kept when there is none yet (named `host_name`).
// A damaged file is set aside, never read as another id, and a new id made:
// the records already written under the old one stay in the folder.
Result<DeviceIdentity> load_or_make_device(FileSystem& files,
                                           const std::filesystem::path& directory,
                                           std::string_view host_name);

// Keeps `name` as this device's name.
Status rename_device(FileSystem& files, const std::filesystem::path& directory,
                     std::string_view name);

}  // namespace quorvelle

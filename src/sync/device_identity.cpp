/*
 * Keeps this device's id and name in one small JSON file. Loading parses it strictly and checks
 * both fields; a file that fails is moved aside and a new identity written in its place. Renaming
 * goes through the same load, so it also makes an identity when there is none. Both write through
 * one function that replaces the file atomically.
 */
#include "sync/device_identity.h"

#include <algorithm>
#include <random>

#include "log.h"
#include "state/durable_write.h"
#include "state/keep_aside.h"
#include "state/strict_json.h"
#include "state/utf8.h"

namespace quorvelle {
namespace {

// Must stay within the 16 to 32 that is_device_id accepts, or an id made here would count as
// damaged on the next load.
constexpr std::size_t kIdLength = 26;
constexpr std::size_t kMostNameBytes = 64;
constexpr std::size_t kMostFileBytes = 4096;

std::filesystem::path identity_path(const std::filesystem::path& directory) {
  return directory / "sync" / "device.json";
}

// 26 of [a-z0-9], from the system's random source: 134 bits, so two of the
// user's machines never draw one id.
std::string new_device_id() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string id;
  for (std::size_t i = 0; i < kIdLength; ++i) id += kAlphabet[pick(source)];
  return id;
}

Result<DeviceIdentity> parse_identity(std::string_view text) {
  Result<Json> parsed = parse_strict_json(text);
  if (!parsed) return parsed.failure();
  const Json& document = parsed.value();
  if (!document.is_object()) return Failure{"expected a JSON object", ""};
  const auto id = document.find("id");
  if (id == document.end() || !id->is_string() || !is_device_id(id->get<std::string>()))
    return Failure{"id: expected a device id", ""};
  const auto name = document.find("name");
  if (name == document.end() || !name->is_string()) return Failure{"name: expected text", ""};
  // The stored name passes the same check as a new one, so an invalid name makes the whole file
  // count as damaged, its id included.
  Result<std::string> checked = device_name(name->get<std::string>());
  if (!checked) return Failure{"name: " + checked.failure().text, ""};
  return DeviceIdentity{id->get<std::string>(), checked.value()};
}

Status write_identity(FileSystem& files, const std::filesystem::path& directory,
                      const DeviceIdentity& identity) {
  if (Status made = create_directories_durably(files, identity_path(directory).parent_path());
      !made)
    return made;
  // With the replace handler, dump() substitutes invalid UTF-8 instead of throwing.
  const std::string text = Json{{"id", identity.id}, {"name", identity.name}}.dump(
                               2, ' ', false, Json::error_handler_t::replace) +
                           "\n";
  return replace_file_atomically(files, identity_path(directory), text);
}

}  // namespace

bool is_device_id(std::string_view text) {
  return text.size() >= 16 && text.size() <= 32 &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

Result<std::string> device_name(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return Failure{"a device's name can't be empty", ""};
  // Counted in bytes after trimming: 21 characters of three bytes each (63) fit, 22 (66) don't.
  if (text.size() > kMostNameBytes)
    return Failure{"a device's name is at most " + std::to_string(kMostNameBytes) + " bytes", ""};
  if (!is_valid_utf8(text)) return Failure{"a device's name must be UTF-8", ""};
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (control_length(text.substr(at)) > 0 || bidi_control_length(text.substr(at)) > 0)
      return Failure{"a device's name can't hold control characters", ""};
  }
  return std::string(text);
}

Result<DeviceIdentity> load_or_make_device(FileSystem& files,
                                           const std::filesystem::path& directory,
                                           std::string_view host_name) {
  const std::filesystem::path path = identity_path(directory);
  Result<FileInfo> info = files.stat(path);
  // A failed stat is not taken for a missing file: going on to make an identity could replace an
  // id that is still good.
  if (!info) return Failure{"Failed to read the device's identity", info.failure().text};
  if (info.value().exists) {
    Result<std::string> text = files.read_file(path, kMostFileBytes);
    Result<DeviceIdentity> identity =
        text ? parse_identity(text.value()) : Result<DeviceIdentity>(text.failure());
    if (identity) return identity;
    // The damaged file has to be out of the way before write_identity below, which would replace
    // it; when it can't be moved, no new identity is made.
    Result<std::filesystem::path> kept = keep_aside(files, path, std::chrono::system_clock::now());
    if (!kept) return Failure{"Failed to read the device's identity", kept.failure().text};
    log_error("The device's identity " + path.string() + " was damaged (" +
              identity.failure().text + "); kept it as " + kept.value().string() +
              " and made a new one");
  }
  Result<std::string> name = device_name(host_name);
  // An empty or otherwise unusable host name isn't an error; the fixed name stands in for it.
  DeviceIdentity made{new_device_id(), name ? name.value() : std::string("Quorvelle")};
  // The identity is returned only once written, so no caller works under an id that was never
  // kept.
  if (Status written = write_identity(files, directory, made); !written)
    return Failure{"Failed to keep the device's identity", written.failure().text};
  return made;
}

Status rename_device(FileSystem& files, const std::filesystem::path& directory,
                     std::string_view name) {
  // Checked first, so a refused name touches no file.
  Result<std::string> checked = device_name(name);
  if (!checked) return checked.failure();
  // The new name is passed as the host name, so an identity made by this call already carries it;
  // an existing one keeps its id.
  Result<DeviceIdentity> identity = load_or_make_device(files, directory, checked.value());
  if (!identity) return identity.failure();
  identity.value().name = checked.value();
  if (Status written = write_identity(files, directory, identity.value()); !written)
    return Failure{"Failed to keep the device's identity", written.failure().text};
  return success();
}

}  // namespace quorvelle

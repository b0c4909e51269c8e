// What the libdbus clients of the running copy share: owned handles, the
// bus's errors, and a private connection that follows who owns the copy's
// application id (told by the bus itself, never polled).
#pragma once

#include <dbus/dbus.h>

#include <chrono>
#include <memory>
#include <string>

#include "result.h"

namespace quorvelle::shell::bus::client {

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct ConnectionClose {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

class BusError {
 public:
  BusError() { dbus_error_init(&error_); }
  ~BusError() { dbus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  DBusError* get() { return &error_; }
  bool set() const { return dbus_error_is_set(&error_) != 0; }
  bool is(const char* name) const { return dbus_error_has_name(&error_, name) != 0; }
  std::string message() const { return error_.message != nullptr ? error_.message : ""; }

 private:
  DBusError error_;
};

// A call's one string answer, or the bus's error.
Result<std::string> call_for_string(DBusConnection* bus, DBusMessage* call, int timeout_ms,
                                    BusError& error);

// Whether the error says nobody owns the name called.
bool is_absent(const BusError& error);

// A private connection to the session bus that knows who owns the running
// copy's application id. Not thread-safe; one per client.
class CopyWatch {
 public:
  explicit CopyWatch(std::string application_id);

  // Connects once; fails with the text a user reads when the bus can't be
  // reached.
  Status connect();

  // From now on the bus tells of every change of the id's owner; then
  // looks who owns it now (once: later calls keep what the watch tells).
  // False when the bus refused the watch.
  bool watch_owner();

  // Waits up to `limit` for an owner (connecting and watching first).
  bool wait_for(std::chrono::milliseconds limit);

  // Whether `message` is the bus telling of a change of the id's owner;
  // owner() follows it.
  bool owner_changed(DBusMessage* message);

  // Whether `message` was sent by the copy that owns the id now, from `path`.
  bool from_owner(DBusMessage* message, const char* path) const;

  // The unique bus name that owns the id, or empty.
  const std::string& owner() const { return owner_; }
  const std::string& application_id() const { return applicationId_; }
  // False when the id can't be a bus name at all (nothing can own it).
  bool valid() const { return valid_; }
  DBusConnection* bus() const { return bus_.get(); }

 private:
  std::string applicationId_;
  bool valid_;
  Connection bus_;
  bool watching_ = false;
  std::string owner_;
};

}  // namespace quorvelle::shell::bus::client

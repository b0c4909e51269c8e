/*
 * Follows one fact, the unique name that now owns an application id, held in owner_. connect() has
 * to succeed before watch_owner(), which subscribes to the bus's owner signals and then asks for
 * the present owner. From then on owner_ moves only when a popped message is passed to
 * owner_changed(), so a caller has to keep draining the connection. wait_for() does all of this
 * itself, up to a deadline.
 */
#include "shell/bus/client/session_bus.h"

namespace quorvelle::shell::bus::client {
namespace {

constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";

}  // namespace

Result<std::string> call_for_string(DBusConnection* bus, DBusMessage* call, int timeout_ms,
                                    BusError& error) {
  // An error reply also comes back as null with `error` filled in, which is how callers can put
  // is_absent() to it afterwards.
  Message reply(dbus_connection_send_with_reply_and_block(bus, call, timeout_ms, error.get()));
  if (!reply) return Failure{error.message(), ""};
  const char* text = nullptr;
  if (!dbus_message_get_args(reply.get(), error.get(), DBUS_TYPE_STRING, &text,
                             DBUS_TYPE_INVALID)) {
    return Failure{error.message(), ""};
  }
  // Copied, since `text` points into the reply, which is released on return.
  return std::string(text);
}

bool is_absent(const BusError& error) {
  return error.is(DBUS_ERROR_SERVICE_UNKNOWN) || error.is(DBUS_ERROR_NAME_HAS_NO_OWNER);
}

CopyWatch::CopyWatch(std::string application_id)
    : applicationId_(std::move(application_id)),
      valid_(dbus_validate_bus_name(applicationId_.c_str(), nullptr) != 0) {}

Status CopyWatch::connect() {
  if (bus_) return success();
  BusError error;
  // Private, because ConnectionClose closes it, and libdbus forbids closing a shared connection.
  bus_.reset(dbus_bus_get_private(DBUS_BUS_SESSION, error.get()));
  if (!bus_) {
    return Failure{"Quorvelle is running but can't be reached over the session bus",
                   error.message()};
  }
  // By default libdbus ends the process when a bus connection drops; switched off, the loss shows
  // as a false dbus_connection_read_write().
  dbus_connection_set_exit_on_disconnect(bus_.get(), FALSE);
  return success();
}

bool CopyWatch::watch_owner() {
  if (!valid_ || watching_) return true;  // nothing can own it, or known already
  const std::string rule = "type='signal',sender='" + std::string(kBusName) + "',interface='" +
                           kBusName + "',member='NameOwnerChanged',arg0='" + applicationId_ + "'";
  BusError error;
  // Given an error to fill, this blocks until the bus has accepted the rule. A change of owner
  // after the lookup below is therefore queued, not missed.
  dbus_bus_add_match(bus_.get(), rule.c_str(), error.get());
  if (error.set()) return false;
  Message call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, "GetNameOwner"));
  const char* name = applicationId_.c_str();
  dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  BusError owner_error;
  Result<std::string> owner = call_for_string(bus_.get(), call.get(), -1, owner_error);
  owner_ = owner ? owner.value() : "";
  watching_ = true;
  return true;
}

bool CopyWatch::wait_for(std::chrono::milliseconds limit) {
  if (!connect() || !watch_owner()) return false;
  const auto give_up = std::chrono::steady_clock::now() + limit;
  if (!owner_.empty()) return true;
  for (;;) {
    while (Message message{dbus_connection_pop_message(bus_.get())}) {
      if (owner_changed(message.get()) && !owner_.empty()) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    // Checked after the queue is drained, so even a limit of 0 takes in signals already received.
    // With a limit of 500 ms, unrelated traffic after 200 leaves about 300 for the next read.
    if (left.count() <= 0) return false;
    if (!dbus_connection_read_write(bus_.get(), static_cast<int>(left.count()))) return false;
  }
}

bool CopyWatch::owner_changed(DBusMessage* message) {
  // Other processes can emit a signal of this name, so the sender has to be the bus itself.
  if (!dbus_message_is_signal(message, kBusName, "NameOwnerChanged") ||
      !dbus_message_has_sender(message, kBusName)) {
    return false;
  }
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                             &old_owner, DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) ||
      applicationId_ != name) {
    return false;
  }
  // Empty when the id was given up with no successor.
  owner_ = new_owner;
  return true;
}

bool CopyWatch::from_owner(DBusMessage* message, const char* path) const {
  return !owner_.empty() && dbus_message_has_sender(message, owner_.c_str()) &&
         dbus_message_has_path(message, path);
}

}  // namespace quorvelle::shell::bus::client

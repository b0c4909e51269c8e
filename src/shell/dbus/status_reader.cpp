// The panels' side of the running copy's status, through libdbus: a panel
// runs `quorvelle status` as often as each second, and GIO alone costs a
// process about twice libdbus's CPU to load and connect.
#include <dbus/dbus.h>
#include <poll.h>

#include <cerrno>
#include <memory>

#include "shell/shell.h"
#include "shell/status_bus.h"

namespace quorvelle::shell {
namespace dbus {
namespace {

// The 5 s on top of the copy's 30 leave time for its own answer or error to arrive before this
// side gives up.
constexpr int kReadTimeoutMs = 35000;  // the copy gives its page 30 s
constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// libdbus requires a private connection to be closed before its last reference is dropped, so the
// order of the two calls matters.
struct ConnectionClose {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

// Owns a libdbus error and what it allocated. It can't be copied, since two copies would free the
// same strings.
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
                                    BusError& error) {
  // An error reply also comes back as null, with its name and text moved into error. When a reply
  // did arrive, error is still unset and can be passed on to the parsing below.
  Message reply(dbus_connection_send_with_reply_and_block(bus, call, timeout_ms, error.get()));
  if (!reply) return Failure{error.message(), ""};
  const char* text = nullptr;
  if (!dbus_message_get_args(reply.get(), error.get(), DBUS_TYPE_STRING, &text,
                             DBUS_TYPE_INVALID)) {
    return Failure{error.message(), ""};
  }
  // The text points into the reply, so it is copied before the reply is released.
  return std::string(text);
}

// Both names mean that nobody owns the id, which callers report as an absent copy and not as a
// failure.
bool is_absent(const BusError& error) {
  return error.is(DBUS_ERROR_SERVICE_UNKNOWN) || error.is(DBUS_ERROR_NAME_HAS_NO_OWNER);
}

class LibdbusStatusReader final : public StatusReader {
 public:
  // The id is checked once, as libdbus doesn't accept a malformed name in a call. valid_ is
  // computed from applicationId_, which must therefore stay declared before it.
  explicit LibdbusStatusReader(std::string application_id)
      : applicationId_(std::move(application_id)),
        valid_(dbus_validate_bus_name(applicationId_.c_str(), nullptr) != 0) {}

  Result<Answer> read() override {
    if (Status connected = connect(); !connected) return connected.failure();
    return ask(kStatusGet);
  }

  // True means that the id has an owner. False covers both a limit that ran out and a bus that
  // can't be reached or watched; an invalid id waits out the whole limit.
  bool wait_for(std::chrono::milliseconds limit) override {
    if (!connect() || !watch_owner()) return false;
    const auto give_up = std::chrono::steady_clock::now() + limit;
    if (!owner().empty()) return true;
    for (;;) {
      // Signals may have been queued while watch_owner waited for its replies, so the queue is
      // emptied before blocking on the socket.
      while (Message message{dbus_connection_pop_message(bus_.get())}) {
        if (owner_changed(message.get()) && !owner_.empty()) return true;
      }
      // Worked out anew in each pass, so that unrelated messages don't stretch the limit. It is
      // cut to whole milliseconds: 0.4 ms left counts as 0 and ends the wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (!dbus_connection_read_write(bus_.get(), static_cast<int>(left.count()))) return false;
    }
  }

  Status follow(const std::function<bool(const std::optional<std::string>&)>& show,
                const std::function<void(const std::string&)>& complain, int output_fd) override {
    // Runs until show returns false or the output's far end goes, which both count as success, or
    // until the bus is lost. A copy that refuses or fails to answer is only complained about, and
    // following goes on.
    if (Status connected = connect(); !connected) return connected;
    if (!watch_owner()) return Failure{"can't watch the session bus", ""};
    // Used at the start and after each change of owner. It calls Follow anew because a new owner
    // doesn't know of this follower yet. Without a status to show, it passes nullopt.
    auto show_current = [&]() -> bool {
      if (owner().empty()) return show(std::nullopt);
      Result<Answer> answer = ask(kStatusFollow);
      if (!answer) {
        complain(answer.failure().text);
      } else if (answer.value().kind == Answer::Kind::kRefused) {
        complain(answer.value().text);
      } else if (answer.value().kind == Answer::Kind::kStatus) {
        return show(answer.value().text);
      }
      return show(std::nullopt);
    };
    if (!show_current()) return success();
    for (;;) {
      // Everything queued, including what came in during ask, must be handled before poll, which
      // wakes only for new data on the socket and would sleep past messages already read.
      while (Message message{dbus_connection_pop_message(bus_.get())}) {
        if (owner_changed(message.get())) {
          if (!show_current()) return success();
        } else if (is_pushed_status(message.get())) {
          const char* text = nullptr;
          // A push that doesn't hold one string is skipped.
          if (dbus_message_get_args(message.get(), nullptr, DBUS_TYPE_STRING, &text,
                                    DBUS_TYPE_INVALID) &&
              !show(std::string(text))) {
            return success();
          }
        }
      }
      int bus_fd = -1;
      dbus_connection_get_unix_fd(bus_.get(), &bus_fd);
      // The output is watched for nothing but its far end going away.
      pollfd watched[2] = {{bus_fd, POLLIN, 0}, {output_fd, 0, 0}};
      // Waits without a limit. If a signal interrupts it, revents are still 0 from the
      // initializer, so the pass goes on to a read that doesn't block.
      if (poll(watched, 2, -1) < 0 && errno != EINTR) return Failure{"poll failed", ""};
      // poll reports these three conditions even though no events were asked for on the output.
      if (watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return success();
      // A timeout of 0 takes in what has arrived without waiting; false means the connection is
      // gone.
      if (!dbus_connection_read_write(bus_.get(), 0)) {
        return Failure{"the session bus went away", ""};
      }
    }
  }

 private:
  Status connect() {
    // One connection serves all calls on this reader, so the match rule and the Follow
    // subscription stay tied to the same bus name.
    if (bus_) return success();
    BusError error;
    bus_.reset(dbus_bus_get_private(DBUS_BUS_SESSION, error.get()));
    if (!bus_) {
      return Failure{"Quorvelle is running but can't be reached over the session bus",
                     error.message()};
    }
    // By default libdbus ends the process when a connection made this way is lost; turned off, the
    // loss comes back as a return value.
    dbus_connection_set_exit_on_disconnect(bus_.get(), FALSE);
    return success();
  }

  // Asks the copy `method` (Get or Follow).
  Result<Answer> ask(const char* method) {
    if (!valid_) return Answer{};
    Message call(dbus_message_new_method_call(applicationId_.c_str(), kStatusObjectPath,
                                              kStatusInterface, method));
    if (!call) return Failure{"out of memory", ""};
    BusError error;
    Result<std::string> status = call_for_string(bus_.get(), call.get(), kReadTimeoutMs, error);
    // The outcomes are sorted here: a string is a status, a missing owner an empty Answer, and the
    // copy's own error a refusal with its text. The rest, a timeout included, is a Failure.
    if (status) return Answer{Answer::Kind::kStatus, std::move(status.value())};
    if (is_absent(error)) return Answer{};
    if (error.is(kStatusFailedError)) return Answer{Answer::Kind::kRefused, error.message()};
    return Failure{"Quorvelle is running but can't be reached over the session bus",
                   error.message()};
  }

  // From now on the bus tells this process of every change of the id's
  // owner; then looks who owns it now.
  bool watch_owner() {
    if (!valid_) return true;  // nothing can own it
    const std::string rule = "type='signal',sender='" + std::string(kBusName) + "',interface='" +
                             kBusName + "',member='NameOwnerChanged',arg0='" + applicationId_ + "'";
    BusError error;
    // Passing an error makes this wait until the bus has taken the rule. Only then is the owner
    // looked up, so a change between the two steps is queued and not missed.
    dbus_bus_add_match(bus_.get(), rule.c_str(), error.get());
    if (error.set()) return false;
    Message call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, "GetNameOwner"));
    const char* name = applicationId_.c_str();
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    BusError owner_error;
    Result<std::string> owner = call_for_string(bus_.get(), call.get(), -1, owner_error);
    // Having no owner comes back as an error too, and leaves owner_ empty.
    owner_ = owner ? owner.value() : "";
    return true;
  }

  const std::string& owner() const { return owner_; }

  // A change of the id's owner, told by the bus itself; `owner_` follows it.
  bool owner_changed(DBusMessage* message) {
    // The sender is checked as well, since a signal's name alone doesn't tell who sent it.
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
    // The new owner is empty when the id is given up, so owner_ goes from, say, ":1.42" to "".
    owner_ = new_owner;
    return true;
  }

  // A status pushed by the copy that owns the id now, and by no one else.
  bool is_pushed_status(DBusMessage* message) const {
    // Messages carry the sender's unique name, so it is compared with owner_ and not with the
    // application id. After ":1.7" hands over to ":1.9", a late push from ":1.7" is dropped.
    return dbus_message_is_signal(message, kStatusInterface, kStatusChanged) && !owner_.empty() &&
           dbus_message_has_sender(message, owner_.c_str()) &&
           dbus_message_has_path(message, kStatusObjectPath);
  }

  std::string applicationId_;
  bool valid_;
  Connection bus_;
  // The unique bus name that owns the application id, or empty.
  std::string owner_;
};

}  // namespace
}  // namespace dbus

std::unique_ptr<StatusReader> create_status_reader(std::string application_id) {
  // Nothing connects yet; the first read, wait_for or follow does.
  return std::make_unique<dbus::LibdbusStatusReader>(std::move(application_id));
}

}  // namespace quorvelle::shell

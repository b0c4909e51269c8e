// The panels' side of the running copy's status, through libdbus: a panel
// runs `quorvelle status` as often as each second, and GIO alone costs a
// process about twice libdbus's CPU to load and connect.
#include <poll.h>

#include <cerrno>

#include "contract.h"
#include "shell/bus/client/session_bus.h"
#include "shell/shell.h"
#include "shell/status_bus.h"

namespace quorvelle::shell {
namespace bus::client {
namespace {

class LibdbusStatusReader final : public StatusReader {
 public:
  explicit LibdbusStatusReader(std::string application_id) : watch_(std::move(application_id)) {}

  Result<Answer> read() override {
    if (Status connected = watch_.connect(); !connected) return connected.failure();
    return ask(kStatusGet);
  }

  bool wait_for(std::chrono::milliseconds limit) override { return watch_.wait_for(limit); }

  Status follow(const std::function<bool(const std::optional<std::string>&)>& show,
                const std::function<void(const std::string&)>& complain, int output_fd) override {
    if (Status connected = watch_.connect(); !connected) return connected;
    if (!watch_.watch_owner()) return Failure{"can't watch the session bus", ""};
    DBusConnection* bus = watch_.bus();
    auto show_current = [&]() -> bool {
      if (watch_.owner().empty()) return show(std::nullopt);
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
      while (Message message{dbus_connection_pop_message(bus)}) {
        if (watch_.owner_changed(message.get())) {
          if (!show_current()) return success();
        } else if (is_pushed_status(message.get())) {
          const char* text = nullptr;
          if (dbus_message_get_args(message.get(), nullptr, DBUS_TYPE_STRING, &text,
                                    DBUS_TYPE_INVALID) &&
              !show(std::string(text))) {
            return success();
          }
        }
      }
      int bus_fd = -1;
      dbus_connection_get_unix_fd(bus, &bus_fd);
      // The output is watched for nothing but its far end going away.
      pollfd watched[2] = {{bus_fd, POLLIN, 0}, {output_fd, 0, 0}};
      if (poll(watched, 2, -1) < 0 && errno != EINTR) return Failure{"poll failed", ""};
      if (watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return success();
      if (!dbus_connection_read_write(bus, 0)) {
        return Failure{"the session bus went away", ""};
      }
    }
  }

 private:
  // Asks the copy `method` (Get or Follow).
  Result<Answer> ask(const char* method) {
    if (!watch_.valid()) return Answer{};
    Message call(dbus_message_new_method_call(watch_.application_id().c_str(), kStatusObjectPath,
                                              kStatusInterface, method));
    if (!call) return Failure{"out of memory", ""};
    BusError error;
    Result<std::string> status = call_for_string(watch_.bus(), call.get(), kStatusReadMs, error);
    if (status) return Answer{Answer::Kind::kStatus, std::move(status.value())};
    if (is_absent(error)) return Answer{};
    if (error.is(kStatusFailedError)) return Answer{Answer::Kind::kRefused, error.message()};
    return Failure{"Quorvelle is running but can't be reached over the session bus",
                   error.message()};
  }

  // A status pushed by the copy that owns the id now, and by no one else.
  bool is_pushed_status(DBusMessage* message) const {
    return dbus_message_is_signal(message, kStatusInterface, kStatusChanged) &&
           watch_.from_owner(message, kStatusObjectPath);
  }

  CopyWatch watch_;
};

}  // namespace
}  // namespace bus::client

std::unique_ptr<StatusReader> create_status_reader(std::string application_id) {
  return std::make_unique<bus::client::LibdbusStatusReader>(std::move(application_id));
}

}  // namespace quorvelle::shell

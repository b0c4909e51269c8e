// Reaching the running copy from another process through libdbus alone:
// a command line loads neither the toolkit nor GIO, so that `quorvelle add`
// costs about what `status` costs.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "shell/bus/client/session_bus.h"
#include "shell/command_line_bus.h"
#include "shell/shell.h"

extern char** environ;

namespace quorvelle::shell {
namespace bus::client {
namespace {

void print(std::FILE* stream, const char* text) {
  std::fputs(text, stream);
  std::fflush(stream);
}

// Runs `program` with no arguments in a new session with its standard
// streams on /dev/null: it outlives the caller and the caller's terminal.
Status start_program_detached(const std::string& program) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return Failure{"Failed to start Quorvelle", std::strerror(failed)};
  return success();
}

class LibdbusRunningCopy final : public RunningCopy {
 public:
  LibdbusRunningCopy(std::string application_id, std::string program)
      : watch_(std::move(application_id)), program_(std::move(program)) {}

  bool wait_for(std::chrono::milliseconds limit) override { return watch_.wait_for(limit); }

  Result<int> forward(const std::vector<std::string>& args) override {
    if (Status connected = watch_.connect(); !connected) return connected.failure();
    if (!watch_.watch_owner() || watch_.owner().empty()) {
      return Failure{"no running copy can be reached", ""};
    }
    // To the copy that owns the id now, by its unique name: should it end,
    // the call fails rather than reach a copy started after it.
    Message call(dbus_message_new_method_call(watch_.owner().c_str(), kCommandLineObjectPath,
                                              kCommandLineInterface, kCommandLineRun));
    if (!call) return Failure{"out of memory", ""};
    std::vector<const char*> texts;
    for (const std::string& arg : args) texts.push_back(arg.c_str());
    const char** items = texts.data();
    if (!dbus_message_append_args(call.get(), DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &items,
                                  static_cast<int>(texts.size()), DBUS_TYPE_INVALID)) {
      return Failure{"out of memory", ""};
    }
    DBusConnection* bus = watch_.bus();
    dbus_uint32_t serial = 0;
    if (!dbus_connection_send(bus, call.get(), &serial)) return Failure{"out of memory", ""};
    // The copy answers every command line, however long it takes (it has
    // its own limits), so this waits until it does or leaves the bus.
    for (;;) {
      while (Message message{dbus_connection_pop_message(bus)}) {
        DBusMessage* got = message.get();
        if (dbus_message_get_reply_serial(got) == serial) return answered(got);
        if (dbus_message_is_signal(got, kCommandLineInterface, kCommandLineProgress) &&
            watch_.from_owner(got, kCommandLineObjectPath)) {
          const char* err = nullptr;
          if (dbus_message_get_args(got, nullptr, DBUS_TYPE_STRING, &err, DBUS_TYPE_INVALID)) {
            print(stderr, err);
          }
        } else if (watch_.owner_changed(got) && watch_.owner().empty()) {
          return Failure{kCopyEndedMidCall, "", FailureCode::kCopyEndedMidCall};
        }
      }
      if (!dbus_connection_read_write(bus, -1))
        return Failure{kCopyEndedMidCall, "", FailureCode::kCopyEndedMidCall};
    }
  }

  Status start() override { return start_program_detached(program_); }

 private:
  // Run's answer, printed; or why there is none.
  static Result<int> answered(DBusMessage* reply) {
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
      const char* name = dbus_message_get_error_name(reply);
      const bool gone = name != nullptr && (std::string_view(name) == DBUS_ERROR_NO_REPLY ||
                                            std::string_view(name) == DBUS_ERROR_DISCONNECTED);
      return Failure{gone ? kCopyEndedMidCall : "no running copy can be reached",
                     name != nullptr ? name : "",
                     gone ? FailureCode::kCopyEndedMidCall : FailureCode::kShown};
    }
    dbus_int32_t exit_code = 1;
    const char* out = nullptr;
    const char* err = nullptr;
    if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_INT32, &exit_code, DBUS_TYPE_STRING, &out,
                               DBUS_TYPE_STRING, &err, DBUS_TYPE_INVALID)) {
      return Failure{"the running copy's answer can't be read", ""};
    }
    print(stdout, out);
    print(stderr, err);
    return static_cast<int>(exit_code);
  }

  CopyWatch watch_;
  std::string program_;
};

}  // namespace
}  // namespace bus::client

std::unique_ptr<RunningCopy> create_running_copy(std::string application_id, std::string program) {
  return std::make_unique<bus::client::LibdbusRunningCopy>(std::move(application_id),
                                                           std::move(program));
}

}  // namespace quorvelle::shell

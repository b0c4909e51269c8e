// A stand-in for the platform shell: records what the host asks of it and
// can be told to refuse an operation.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/shell.h"

namespace quorvelle::testing {

// Turns each change asked of the window into a line of text in `calls`, so a test can compare both
// the order and the arguments. Questions about state and monitors are answered from the public
// fields and leave no line.
class FakeWindow : public shell::Window {
 public:
  std::string label() const override { return "main"; }
  Result<shell::WindowState> state() override {
    // Queries don't pass through record(), so here `failing` has to equal the name exactly; a
    // prefix isn't enough.
    if (failing == "state") return Failure{"event loop closed", ""};
    return window_state;
  }
  Result<std::optional<shell::Monitor>> current_monitor() override {
    if (failing == "current_monitor") return Failure{"event loop closed", ""};
    return monitor;
  }
  Result<std::optional<shell::Monitor>> primary_monitor() override { return monitor; }
  // Lists the one configured monitor twice, so callers meet a list with more than one entry;
  // without a monitor the list is empty, which is a success and not a failure.
  Result<std::vector<shell::Monitor>> available_monitors() override {
    if (!monitor) return std::vector<shell::Monitor>{};
    return std::vector<shell::Monitor>{*monitor, *monitor};
  }
  Status remove_max_size() override { return record("remove_max_size"); }
  Status restore_min_size() override { return record("restore_min_size"); }
  // The value is part of the recorded text, so `failing` can be "always_on_top" to refuse both
  // directions or "always_on_top true" to refuse only one.
  Status set_always_on_top(bool enabled) override {
    return record(enabled ? "always_on_top true" : "always_on_top false");
  }
  Status set_size(double width, double height) override {
    return record("size " + number(width) + "x" + number(height));
  }
  Status set_position(double x, double y) override {
    return record("position " + number(x) + "," + number(y));
  }
  Status center() override { return record("center"); }
  Status set_maximized(bool maximized) override {
    return record(maximized ? "maximized true" : "maximized false");
  }
  Status set_minimized(bool minimized) override {
    return record(minimized ? "minimized true" : "minimized false");
  }
  Status set_visible(bool visible) override {
    return record(visible ? "visible true" : "visible false");
  }
  Status set_see_through(bool enabled) override {
    return record(enabled ? "see_through true" : "see_through false");
  }
  Status key_see_through_clock(const std::optional<shell::ClockKey>& key) override {
    if (!key) return record("clock_key none");
    return record("clock_key " + number(key->clock.x) + "," + number(key->clock.y) + " " +
                  number(key->clock.width) + "x" + number(key->clock.height) + " rgb " +
                  std::to_string(key->red) + "," + std::to_string(key->green) + "," +
                  std::to_string(key->blue));
  }
  Status close() override { return record("close"); }
  Status begin_move_drag() override { return record("begin_move_drag"); }
  Status present() override { return record("present"); }
  Result<std::optional<std::string>> choose_file_to_save(const std::string& title,
                                                         const std::string& name) override {
    // The dialog's title and suggested name are recorded before the answer is given. An empty
    // `chosen_file` is a successful answer without a path, distinct from a refused call.
    if (Status recorded = record("choose_file_to_save " + title + " " + name); !recorded)
      return recorded.failure();
    return chosen_file;
  }
  Result<std::optional<std::string>> choose_folder(const std::string& title) override {
    if (Status recorded = record("choose_folder " + title); !recorded) return recorded.failure();
    return chosen_file;
  }

  // Holds accepted calls only; a call refused through `failing` is not added.
  std::vector<std::string> calls;
  std::optional<std::string> chosen_file;
  std::optional<shell::Monitor> monitor;
  shell::WindowState window_state;
  // Calls whose record starts with this text fail.
  std::string failing;

 private:
  // std::to_string writes six decimals, so 1.5 starts as "1.500000" and ends as "1.5". For 100 the
  // zeros go first, leaving "100.", and then the point; the point is what keeps the zeros of 100
  // itself from being cut.
  static std::string number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }
  Status record(const std::string& call) {
    // Every string starts with the empty string, so without the first test an unset `failing`
    // would refuse every call.
    if (!failing.empty() && call.starts_with(failing)) return Failure{"event loop closed", ""};
    calls.push_back(call);
    return success();
  }
};

// Keeps what the host publishes and lets a test steer the answers through public fields. Calls
// that append to the lists take the mutex, as they may come from a thread other than the test's.
class FakeShell : public shell::Shell {
 public:
  Result<shell::RunEnd> run(const AppConfig&) override { return shell::RunEnd{}; }
  // The pointer is to a member, so it is valid only as long as this shell; clear `has_main` to act
  // as if the window were gone.
  shell::Window* find_window(std::string_view label) override {
    return has_main && label == "main" ? &window : nullptr;
  }
  Status emit(std::string_view event, const Json& payload) override {
    bool first = false;
    {
      std::lock_guard lock(mutex_);
      emitted.push_back({std::string(event), payload, std::chrono::steady_clock::now()});
      first = emitted.size() == 1;
      changed_.notify_all();
    }
    // Sleeps after the lock is released, so a waiting test sees the first event at once and other
    // threads can emit meanwhile.
    if (first) std::this_thread::sleep_for(emit_delay);
    // The event is already in the list by now, so a failed emit still counts towards
    // wait_for_events().
    if (fail_emits) return Failure{"the event loop has ended", ""};
    return success();
  }
  void quit(int exit_code) override { quit_code = exit_code; }
  void ready_for_sleep() override { ++readied_for_sleep; }
  int readied_for_sleep = 0;
  void watch_folder(const std::string& folder, std::function<void()> changed) override {
    watched_folder = folder;
    // Nothing is watched; a test reports a change by calling `folder_changed` itself.
    folder_changed = std::move(changed);
  }
  std::string watched_folder;
  std::function<void()> folder_changed;
  void publish_status(const std::string& status, const shell::TrayView& view) override {
    // Both lists grow under one lock, so equal indexes belong to the same call.
    std::lock_guard lock(mutex_);
    published.push_back(status);
    trayViews.push_back(view);
  }
  void set_tray_icon(bool enabled) override { trayIcon = enabled; }
  std::vector<std::string> published;
  std::vector<shell::TrayView> trayViews;
  bool trayIcon = true;
  Status show_notification(const shell::Notification& notification) override {
    std::lock_guard lock(mutex_);
    notifications.push_back(notification);
    return success();
  }
  Status withdraw_notification(const std::string& id) override {
    std::lock_guard lock(mutex_);
    withdrawn.push_back(id);
    return success();
  }
  Status play_sound(std::string_view event_id, std::string_view) override {
    std::lock_guard lock(mutex_);
    sounds.emplace_back(event_id);
    return success();
  }

  struct Emitted {
    std::string event;
    Json payload;
    // Taken before the delay on a clock that never runs backwards, so gaps between events can be
    // measured.
    std::chrono::steady_clock::time_point at;
  };

  // Waits until `count` events were emitted; returns a copy of them.
  std::vector<Emitted> wait_for_events(std::size_t count) {
    std::unique_lock lock(mutex_);
    // After ten seconds this gives up without an error and the list may be shorter than `count`,
    // so callers should check its size before indexing.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return emitted.size() >= count; });
    return emitted;
  }

  FakeWindow window;
  std::vector<shell::Notification> notifications;
  std::vector<std::string> withdrawn;
  std::vector<std::string> sounds;
  bool has_main = true;
  bool fail_emits = false;
  std::optional<int> quit_code;
  // How long the first emit blocks, to make the loop fall behind.
  std::chrono::milliseconds emit_delay{0};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Private because it may grow at any moment; tests get a copy made under the lock.
  std::vector<Emitted> emitted;
};

}  // namespace quorvelle::testing

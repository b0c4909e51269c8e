// The running copy as a panel sees it: one JSON object (the status line,
// its fields, the clock and the budget), read from the page on request,
// and pushed by the page at each change while any process follows it.
// Thread-safe.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "result.h"
#include "shell/shell.h"
#include "state/strict_json.h"

namespace quorvelle {

class PageCommandLines;

class PanelStatus {
 public:
  using Emit = std::function<void(std::string_view event, const Json& payload)>;
  using Publish = std::function<void(const std::string& status, const shell::TrayView& view)>;

  // `emit` sends the page an event; `publish` hands a pushed status to the
  // followers, and what the tray icon shows of it.
  PanelStatus(PageCommandLines& page, Emit emit, Publish publish);

  // Asks the page; `reply` gets the object as JSON text, or why not.
  void get(std::function<void(Result<std::string>)> reply);

  // Whether any process follows: the page pushes only while one does.
  void set_following(bool following);

  // The page (perhaps a new one, after its web process ended) listens now.
  void page_ready();

  // The page's push: {status: {...}}.
  Status publish(const Json& args);

 private:
  void tell_page(bool following);

  PageCommandLines& page_;
  Emit emit_;
  Publish publish_;
  std::mutex mutex_;
  bool following_ = false;
};

}  // namespace quorvelle

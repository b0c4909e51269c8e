/*
 * Carries a running copy's status from the page to whoever follows it. A one-off request goes out
 * as a command line to the page and comes back through its answer; a followed status is pushed by
 * the page into publish, which hands on the whole object and a small view of it for the tray.
 * Whether anyone follows is the only state changed after construction, and the mutex guards it.
 */
#include "host/panel/panel_status.h"

#include "contract.h"
#include "host/command_line/page_command_lines.h"

namespace quorvelle {

PanelStatus::PanelStatus(PageCommandLines& page, Emit emit, Publish publish)
    : page_(page), emit_(std::move(emit)), publish_(std::move(publish)) {}

void PanelStatus::get(std::function<void(Result<std::string>)> reply) {
  page_.submit(Json{{"command", "panel-status"}},
               [reply = std::move(reply)](shell::CommandLineAnswer answer) {
                 // Answers before the final one are ignored, so reply runs for the final answer
                 // alone.
                 if (!answer.final) return;
                 std::string& text = answer.exitCode == 0 ? answer.out : answer.err;
                 if (!text.empty() && text.back() == '\n') text.pop_back();
                 if (answer.exitCode != 0) {
                   reply(Failure{text, ""});
                   return;
                 }
                 reply(std::move(text));
               });
}

void PanelStatus::set_following(bool following) {
  {
    // The lock covers only the flag and is released before the page is told, so the emit callback
    // never runs under it.
    std::lock_guard lock(mutex_);
    if (following_ == following) return;
    following_ = following;
  }
  tell_page(following);
}

void PanelStatus::page_ready() {
  bool following = false;
  {
    std::lock_guard lock(mutex_);
    following = following_;
  }
  // A new page starts without knowing that it is followed, so the flag is told again; if nobody
  // follows, nothing is sent.
  if (following) tell_page(true);
}

Status PanelStatus::publish(const Json& args) {
  const auto status = args.is_object() ? args.find("status") : args.end();
  if (status == args.end() || !status->is_object()) return Failure{"expected a status object", ""};
  const auto text = [&status](const char* key) {
    const auto found = status->find(key);
    return found != status->end() && found->is_string() ? found->get<std::string>() : "";
  };
  const auto fields = status->find("status");
  shell::TrayView view{true, false, text("taskId"), "", text("clock"), false};
  if (fields != status->end() && fields->is_object()) {
    const auto title = fields->find("title");
    const auto paused = fields->find("paused");
    view.hasTask = title != fields->end() && title->is_string();
    if (view.hasTask) view.title = printable_text(title->get<std::string>());
    view.paused = paused != fields->end() && paused->is_boolean() && paused->get<bool>();
  }
  view.clock = printable_text(view.clock);
  // The replace handler puts a substitute character for invalid UTF-8, where a plain dump would
  // throw.
  publish_(status->dump(-1, ' ', false, Json::error_handler_t::replace), view);
  return success();
}

void PanelStatus::tell_page(bool following) { emit_(kStatusWatchEvent, Json{{"on", following}}); }

}  // namespace quorvelle

#include "host/page_command_lines.h"

#include <asio/steady_timer.hpp>

#include "host/command_line.h"

namespace quorvelle {

struct PageCommandLines::Pending {
  Answer answer;
  asio::steady_timer timer;
};

PageCommandLines::PageCommandLines(asio::any_io_executor timers, Send send,
                                   std::chrono::milliseconds limit)
    : timers_(std::move(timers)), send_(std::move(send)), limit_(limit) {}

PageCommandLines::~PageCommandLines() {
  std::lock_guard lock(mutex_);
  for (auto& [id, pending] : pending_) pending->timer.cancel();
}

void PageCommandLines::submit(Json request, Answer answer) {
  std::uint64_t id = 0;
  bool send_now = false;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    request["id"] = id;
    auto pending = std::make_unique<Pending>(Pending{std::move(answer), asio::steady_timer(timers_)});
    pending->timer.expires_after(limit_);
    pending->timer.async_wait([this, id](const std::error_code& error) {
      if (!error) expire(id);
    });
    pending_.emplace(id, std::move(pending));
    send_now = ready_;
    if (!send_now) waiting_.push_back(request);
  }
  if (send_now) send_(request);
}

void PageCommandLines::page_ready() {
  std::vector<Json> waiting;
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    waiting.swap(waiting_);
  }
  for (const Json& request : waiting) send_(request);
}

Status PageCommandLines::answer(const Json& args) {
  if (!args.is_object()) return Failure{"expected a JSON object", ""};
  const auto id = args.find("id");
  const auto code = args.find("exitCode");
  const auto output = args.find("output");
  if (id == args.end() || !id->is_number_integer() ||
      (!id->is_number_unsigned() && id->get<std::int64_t>() < 0)) {
    return Failure{"id: expected a whole number", ""};
  }
  if (code == args.end() || !code->is_number_integer() ||
      (code->get<std::int64_t>() != 0 && code->get<std::int64_t>() != 1)) {
    return Failure{"exitCode: expected 0 or 1", ""};
  }
  if (output == args.end() || !output->is_string()) return Failure{"output: expected a string", ""};
  std::unique_ptr<Pending> pending = take(id->get<std::uint64_t>());
  if (!pending) return Failure{"id: no command line waits for this answer", ""};
  shell::CommandLineAnswer answered;
  answered.exitCode = static_cast<int>(code->get<std::int64_t>());
  std::string text = output->get<std::string>();
  if (!text.empty() && text.back() != '\n') text += '\n';
  (answered.exitCode == 0 ? answered.out : answered.err) = std::move(text);
  pending->answer(std::move(answered));
  return success();
}

void PageCommandLines::expire(std::uint64_t id) {
  std::unique_ptr<Pending> pending = take(id);
  if (!pending) return;
  pending->answer(shell::CommandLineAnswer{1, "", "Quorvelle didn't answer in time\n"});
}

std::unique_ptr<PageCommandLines::Pending> PageCommandLines::take(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(id);
  if (found == pending_.end()) return nullptr;
  std::unique_ptr<Pending> pending = std::move(found->second);
  pending_.erase(found);
  pending->timer.cancel();
  return pending;
}

void answer_forwarded_command_line(const std::vector<std::string>& args, PageCommandLines& page,
                                   const std::function<void()>& show_window,
                                   PageCommandLines::Answer answer) {
  Result<CommandLine> parsed = parse_command_line(args);
  if (!parsed) {
    answer({2, "", "quorvelle: " + parsed.failure().text + "\n\n" + usage_text()});
  } else if (is_page_command(parsed.value().verb)) {
    page.submit(page_request(parsed.value()), std::move(answer));
  } else {
    show_window();
    answer({0, "", ""});
  }
}

}  // namespace quorvelle

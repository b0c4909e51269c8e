#include "host/command_line/page_command_lines.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <asio/steady_timer.hpp>

#include "host/command_line/command_line.h"
#include "i18n/translations.h"
#include "state/utf8.h"

namespace quorvelle {

namespace {

bool is_request_id(const Json& args) {
  const auto id = args.find("id");
  return id != args.end() && id->is_number_integer() &&
         (id->is_number_unsigned() || id->get<std::int64_t>() >= 0);
}

// Whether `request` changes the tasks (the contract's list, which the page
// keeps too): a read (status) changes nothing, however late it is answered.
bool request_changes_tasks(const Json& request) {
  const auto command = request.find("command");
  if (command == request.end() || !command->is_string()) return false;
  return changes_tasks(std::string_view(command->get_ref<const std::string&>()));
}

// A text the caller prints as a line of its own.
std::string answer_line(const char* text) { return std::string(text) + "\n"; }

// The caller's request id, "" when it gave none.
std::string request_key(const Json& request) {
  const auto key = request.find("requestId");
  return key != request.end() && key->is_string() ? key->get<std::string>() : "";
}

}  // namespace

struct PageCommandLines::Pending {
  // Who waits for the answer: the caller, and any retry with the same
  // request id. Empty once they were told "not confirmed" while the page
  // still has the change: its late answer is then only remembered.
  std::vector<Answer> callers;
  asio::steady_timer timer;
  // A command that changes the tasks: once the page has it, it may be
  // applied however late, so a caller given up on is told "not confirmed".
  bool changes = false;
  bool sent = false;
  // The caller's request id, "" when it gave none.
  std::string key;
};

PageCommandLines::PageCommandLines(asio::any_io_executor timers, Send send,
                                   std::chrono::milliseconds limit)
    : timers_(std::move(timers)), send_(std::move(send)), limit_(limit) {}

PageCommandLines::~PageCommandLines() {
  std::lock_guard lock(mutex_);
  for (auto& [id, pending] : pending_) pending->timer.cancel();
}

void PageCommandLines::submit(Json request, Answer answer) {
  std::optional<shell::CommandLineAnswer> given;
  bool send_now = false;
  {
    std::lock_guard lock(mutex_);
    const bool changes = request_changes_tasks(request);
    std::string key = changes ? request_key(request) : "";
    if (!key.empty()) given = remembered(key);
    if (!given && !key.empty()) {
      if (const auto joined = in_flight_.find(key); joined != in_flight_.end()) {
        // A retry of a change the page has: it waits for that answer
        // rather than applying the change a second time.
        Pending& pending = *pending_.at(joined->second);
        pending.callers.push_back(std::move(answer));
        if (pending.callers.size() == 1) arm(joined->second, pending);
        return;
      }
    }
    if (!given && gone_) {  // no page will come again
      given = shell::CommandLineAnswer{
          1, "",
          answer_line(tr("Quorvelle's view has stopped: close Quorvelle and open it again"))};
    }
    if (!given) {
      const std::uint64_t id = next_id_++;
      request["id"] = id;
      auto pending = std::make_unique<Pending>(Pending{
          {std::move(answer)}, asio::steady_timer(timers_), changes, ready_, std::move(key)});
      if (!pending->key.empty()) in_flight_.emplace(pending->key, id);
      arm(id, *pending);
      pending_.emplace(id, std::move(pending));
      send_now = ready_;
      if (!send_now) waiting_.push_back(request);
    }
  }
  if (given) {
    answer(std::move(*given));
    return;
  }
  if (send_now) send_(request);
}

void PageCommandLines::page_ready() {
  std::vector<Json> waiting;
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    waiting.swap(waiting_);
    for (const Json& request : waiting) {
      if (const auto found = pending_.find(request["id"].get<std::uint64_t>());
          found != pending_.end()) {
        found->second->sent = true;
      }
    }
  }
  for (const Json& request : waiting) send_(request);
}

Status PageCommandLines::answer(const Json& args) {
  if (!args.is_object()) return Failure{"expected a JSON object", ""};
  const auto id = args.find("id");
  const auto code = args.find("exitCode");
  const auto output = args.find("output");
  if (!is_request_id(args)) return Failure{"id: expected a whole number", ""};
  if (code == args.end() || !code->is_number_integer() ||
      (code->get<std::int64_t>() != 0 && code->get<std::int64_t>() != 1)) {
    return Failure{"exitCode: expected 0 or 1", ""};
  }
  if (output == args.end() || !output->is_string()) return Failure{"output: expected a string", ""};
  shell::CommandLineAnswer answered;
  answered.exitCode = static_cast<int>(code->get<std::int64_t>());
  std::string text = printable_text(output->get<std::string>());
  if (!text.empty() && text.back() != '\n') text += '\n';
  (answered.exitCode == 0 ? answered.out : answered.err) = std::move(text);
  std::unique_ptr<Pending> pending = take(id->get<std::uint64_t>(), &answered);
  if (!pending) return Failure{"id: no command line waits for this answer", ""};
  for (const Answer& caller : pending->callers) caller(answered);
  return success();
}

Status PageCommandLines::progress(const Json& args) {
  if (!args.is_object()) return Failure{"expected a JSON object", ""};
  const auto id = args.find("id");
  const auto output = args.find("output");
  if (!is_request_id(args)) return Failure{"id: expected a whole number", ""};
  if (output == args.end() || !output->is_string()) return Failure{"output: expected a string", ""};
  std::vector<Answer> callers;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(id->get<std::uint64_t>());
    if (found == pending_.end()) return Failure{"id: no command line waits for this answer", ""};
    working_ = found->first;
    callers = found->second->callers;
  }
  std::string text = printable_text(output->get<std::string>());
  if (!text.empty() && text.back() != '\n') text += '\n';
  for (const Answer& caller : callers) caller(shell::CommandLineAnswer{0, "", text, false});
  return success();
}

void PageCommandLines::page_lost(bool for_good) {
  std::map<std::uint64_t, std::unique_ptr<Pending>> lost;
  {
    std::lock_guard lock(mutex_);
    ready_ = false;
    gone_ = for_good;
    working_.reset();
    lost.swap(pending_);
    waiting_.clear();
    in_flight_.clear();
  }
  for (auto& [id, pending] : lost) {
    pending->timer.cancel();
    // A change the page had may have been saved before it went.
    const shell::CommandLineAnswer answered =
        pending->sent && pending->changes
            ? shell::CommandLineAnswer{kNotConfirmedExit, "",
                                       answer_line(tr("Quorvelle's view stopped before it "
                                                      "confirmed this; the change may still "
                                                      "be applied"))}
            : shell::CommandLineAnswer{
                  1, "", answer_line(tr("Quorvelle's view stopped before it answered"))};
    for (const Answer& caller : pending->callers) caller(answered);
  }
}

void PageCommandLines::arm(std::uint64_t id, Pending& pending) {
  pending.timer.expires_after(limit_);
  pending.timer.async_wait([this, id](const std::error_code& error) {
    if (!error) expire(id);
  });
}

void PageCommandLines::expire(std::uint64_t id) {
  std::vector<Answer> told;
  {
    // The page is busy with a long one that it said it is working on: the
    // others wait behind it rather than fail.
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    Pending& pending = *found->second;
    if (working_) {
      arm(id, pending);
      return;
    }
    if (pending.sent && pending.changes && !pending.key.empty()) {
      // Kept, so that a retry waits for the page's late answer.
      told.swap(pending.callers);
    }
    // Never sent: withdrawn, so that the refusal below is the truth.
    std::erase_if(waiting_, [id](const Json& request) { return request["id"] == id; });
  }
  std::unique_ptr<Pending> pending = told.empty() ? take(id) : nullptr;
  if (pending) told.swap(pending->callers);
  const bool may_apply = pending ? pending->sent && pending->changes : !told.empty();
  const shell::CommandLineAnswer answered =
      may_apply
          ? shell::CommandLineAnswer{kNotConfirmedExit, "",
                                     answer_line(tr("Quorvelle didn't confirm this in time; "
                                                    "the change may still be applied"))}
          : shell::CommandLineAnswer{1, "", answer_line(tr("Quorvelle didn't answer in time"))};
  for (const Answer& caller : told) caller(answered);
}

std::unique_ptr<PageCommandLines::Pending> PageCommandLines::take(
    std::uint64_t id, const shell::CommandLineAnswer* answered) {
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(id);
  if (found == pending_.end()) return nullptr;
  std::unique_ptr<Pending> pending = std::move(found->second);
  pending_.erase(found);
  if (!pending->key.empty()) {
    in_flight_.erase(pending->key);
    // Remembered in the same step, so that no retry falls between.
    if (answered != nullptr) {
      answered_.emplace_back(pending->key, *answered);
      if (answered_.size() > kRememberedAnswers) answered_.pop_front();
    }
  }
  if (working_ == id) {
    // The long one is done: those that waited behind it get a whole limit
    // from now, not what was left of one armed while it worked.
    working_.reset();
    for (auto& [waiting, other] : pending_) {
      if (!other->callers.empty()) arm(waiting, *other);
    }
  }
  pending->timer.cancel();
  return pending;
}

std::optional<shell::CommandLineAnswer> PageCommandLines::remembered(const std::string& key) const {
  for (auto it = answered_.rbegin(); it != answered_.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  return std::nullopt;
}

std::string printable_text(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      // ESC [ ... final byte (CSI), ESC ] ... BEL or ESC \ (OSC), or ESC and one more.
      if (i + 1 < text.size() && text[i + 1] == '[') {
        i += 2;
        while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      } else if (i + 1 < text.size() && text[i + 1] == ']') {
        i += 2;
        while (i < text.size() && text[i] != '\a' &&
               !(text[i] == 0x1B && i + 1 < text.size() && text[i + 1] == '\\')) {
          ++i;
        }
        if (i < text.size() && text[i] == 0x1B) ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '\n' || c == '\t') {
      kept += text[i];
      continue;
    }
    const std::string_view rest = text.substr(i);
    if (const std::size_t length = std::max(control_length(rest), bidi_control_length(rest))) {
      i += length - 1;
      continue;
    }
    kept += text[i];
  }
  return kept;
}

void answer_forwarded_command_line(const std::vector<std::string>& args, PageCommandLines& page,
                                   const std::function<void()>& show_window,
                                   PageCommandLines::Answer answer) {
  if (args.empty()) {  // a plain start
    show_window();
    answer({0, "", ""});
    return;
  }
  Result<Json> request =
      args.size() == 1 ? read_page_request(args.front()) : Failure{"expected one request", ""};
  if (!request) {
    answer({2, "", "quorvelle: " + prefixed("", request.failure()).text + "\n"});
    return;
  }
  page.submit(std::move(request.value()), std::move(answer));
}

}  // namespace quorvelle

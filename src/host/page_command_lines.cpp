/*
 * Forwards command lines to the page and brings its replies back to whoever sent them.
 * answer_forwarded_command_line turns arguments into a request, and submit files it in pending_
 * under a new id, sending it at once or holding it in waiting_ until page_ready. An entry ends by
 * the page's answer, its timer or page_lost. Whichever removes it from pending_ under mutex_ gives
 * the final reply, so the others find nothing and a caller isn't answered twice. Progress replies
 * leave the entry in place.
 */
#include "host/page_command_lines.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <asio/steady_timer.hpp>

#include "host/command_line.h"
#include "state/utf8.h"

namespace quorvelle {

namespace {

// A signed integer passes if it isn't negative, so the later get<std::uint64_t>() can't wrap: 7 is
// accepted, while -1, 7.0 and "7" are refused.
bool is_request_id(const Json& args) {
  const auto id = args.find("id");
  return id != args.end() && id->is_number_integer() &&
         (id->is_number_unsigned() || id->get<std::int64_t>() >= 0);
}

// Whether `request` changes the tasks (as the page's own list of them says):
// a read (status) changes nothing, however late it is answered.
bool changes_tasks(const Json& request) {
  static constexpr std::array<std::string_view, 5> kChanging{"add", "complete", "pause", "resume",
                                                             "add-five-minutes"};
  const auto command = request.find("command");
  if (command == request.end() || !command->is_string()) return false;
  return std::find(kChanging.begin(), kChanging.end(), command->get<std::string>()) !=
         kChanging.end();
}

}  // namespace

struct PageCommandLines::Pending {
  Answer answer;
  asio::steady_timer timer;
  // A command that changes the tasks: once the page has it, it may be
  // applied however late, so a caller given up on is told "not confirmed".
  bool changes = false;
  // Set just before the request is handed to send_, under the same lock that decides to send it.
  // From then on expire can't claim that the page never had it.
  bool sent = false;
};

PageCommandLines::PageCommandLines(asio::any_io_executor timers, Send send,
                                   std::chrono::milliseconds limit)
    : timers_(std::move(timers)), send_(std::move(send)), limit_(limit) {}

PageCommandLines::~PageCommandLines() {
  std::lock_guard lock(mutex_);
  for (auto& [id, pending] : pending_) pending->timer.cancel();
}

void PageCommandLines::submit(Json request, Answer answer) {
  bool send_now = false;
  bool taken = false;
  {
    std::lock_guard lock(mutex_);
    if (!gone_) {
      taken = true;
      // Ids keep counting across page_lost, so an answer meant for an earlier page's request can't
      // match a newer one.
      const std::uint64_t id = next_id_++;
      request["id"] = id;
      auto pending = std::make_unique<Pending>(
          Pending{std::move(answer), asio::steady_timer(timers_), changes_tasks(request), ready_});
      // Armed before it is in the map, which is fine because expire needs mutex_, held here until
      // the entry is in place. The time spent waiting for page_ready counts towards the limit too.
      arm(id, *pending);
      pending_.emplace(id, std::move(pending));
      send_now = ready_;
      if (!send_now) waiting_.push_back(request);
    }
  }
  if (!taken) {  // no page will come again
    answer(shell::CommandLineAnswer{
        1, "", "Quorvelle's view has stopped: close Quorvelle and open it again\n"});
    return;
  }
  // Sent after the lock is released, since the page's reply comes back through methods that take
  // mutex_ themselves.
  if (send_now) send_(request);
}

void PageCommandLines::page_ready() {
  std::vector<Json> waiting;
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    // The swap empties the queue, so a second page_ready doesn't send the same requests again.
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
  // Taken only after all the checks: a malformed answer leaves the request pending, and the page
  // can still send a good one before the limit.
  std::unique_ptr<Pending> pending = take(id->get<std::uint64_t>());
  if (!pending) return Failure{"id: no command line waits for this answer", ""};
  shell::CommandLineAnswer answered;
  answered.exitCode = static_cast<int>(code->get<std::int64_t>());
  std::string text = printable_text(output->get<std::string>());
  // "done" becomes "done\n", while empty text stays empty and prints no blank line.
  if (!text.empty() && text.back() != '\n') text += '\n';
  (answered.exitCode == 0 ? answered.out : answered.err) = std::move(text);
  pending->answer(std::move(answered));
  return success();
}

Status PageCommandLines::progress(const Json& args) {
  if (!args.is_object()) return Failure{"expected a JSON object", ""};
  const auto id = args.find("id");
  const auto output = args.find("output");
  if (!is_request_id(args)) return Failure{"id: expected a whole number", ""};
  if (output == args.end() || !output->is_string()) return Failure{"output: expected a string", ""};
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(id->get<std::uint64_t>());
    if (found == pending_.end()) return Failure{"id: no command line waits for this answer", ""};
    // While this is set, expire re-arms whatever timer runs out, this request's own included. It
    // ends when take removes this id or the page is lost.
    working_ = found->first;
    // Copied, not moved: the entry stays pending and needs its callback for the final answer.
    answer = found->second->answer;
  }
  std::string text = printable_text(output->get<std::string>());
  if (!text.empty() && text.back() != '\n') text += '\n';
  answer(shell::CommandLineAnswer{0, "", std::move(text), false});
  return success();
}

void PageCommandLines::page_lost(bool for_good) {
  std::map<std::uint64_t, std::unique_ptr<Pending>> lost;
  {
    std::lock_guard lock(mutex_);
    ready_ = false;
    gone_ = for_good;
    working_.reset();
    // Emptied under the lock and answered outside it. A timer that had already run out then finds
    // no entry in expire and does nothing.
    lost.swap(pending_);
    waiting_.clear();
  }
  for (auto& [id, pending] : lost) {
    pending->timer.cancel();
    pending->answer(
        shell::CommandLineAnswer{1, "", "Quorvelle's view stopped before it answered\n"});
  }
}

void PageCommandLines::arm(std::uint64_t id, Pending& pending) {
  pending.timer.expires_after(limit_);
  // Captures the id rather than the entry, which may be gone when the handler runs. Cancelling or
  // re-arming the timer ends the old wait with an error, and that is ignored here.
  pending.timer.async_wait([this, id](const std::error_code& error) {
    if (!error) expire(id);
  });
}

void PageCommandLines::expire(std::uint64_t id) {
  {
    // The page is busy with a long one that it said it is working on: the
    // others wait behind it rather than fail.
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    if (working_) {
      arm(id, *found->second);
      return;
    }
    // Never sent: withdrawn, so that the refusal below is the truth.
    std::erase_if(waiting_, [id](const Json& request) { return request["id"] == id; });
  }
  // take locks mutex_ again, so an answer may slip in between; null means that it did and the
  // caller has its reply.
  std::unique_ptr<Pending> pending = take(id);
  if (!pending) return;
  // A sent "add" is reported as not confirmed, but an "add" still queued, or a "status", gets the
  // plain failure with exit code 1.
  if (pending->sent && pending->changes) {
    pending->answer(shell::CommandLineAnswer{
        kNotConfirmedExit, "",
        "Quorvelle didn't confirm this in time; the change may still be applied\n"});
    return;
  }
  pending->answer(shell::CommandLineAnswer{1, "", "Quorvelle didn't answer in time\n"});
}

std::unique_ptr<PageCommandLines::Pending> PageCommandLines::take(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(id);
  if (found == pending_.end()) return nullptr;
  std::unique_ptr<Pending> pending = std::move(found->second);
  pending_.erase(found);
  if (working_ == id) {
    // The long one is done: those that waited behind it get a whole limit
    // from now, not what was left of one armed while it worked.
    working_.reset();
    for (auto& [waiting, other] : pending_) arm(waiting, *other);
  }
  pending->timer.cancel();
  return pending;
}

// Each branch leaves i on the last byte it consumed, and the loop's ++i steps past it. In ESC
// "[31mred" the scan stops on 'm', so "red" is kept. A sequence that never ends swallows the rest
// of the text.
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
        // Steps from the ESC to the backslash of a two-byte ending; a BEL is one byte and needs no
        // step.
        if (i < text.size() && text[i] == 0x1B) ++i;
      } else {
        ++i;
      }
      continue;
    }
    // Tested before the control lengths, so line breaks and tabs stay whatever those say.
    if (c == '\n' || c == '\t') {
      kept += text[i];
      continue;
    }
    const std::string_view rest = text.substr(i);
    // Zero from both means an ordinary byte to keep. A length of 3 moves i by 2 here and by 1 in
    // the loop.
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
  // Anything but one readable request is answered with exit code 2 and never reaches the page.
  Result<Json> request =
      args.size() == 1 ? read_page_request(args.front()) : Failure{"expected one request", ""};
  if (!request) {
    answer({2, "", "quorvelle: " + prefixed("", request.failure()).text + "\n"});
    return;
  }
  page.submit(std::move(request.value()), std::move(answer));
}

}  // namespace quorvelle

// Command lines that the running copy's page answers (add, complete,
// status...): each goes to the page as a "command-line" event with an id,
// and the page's answer_command_line call with that id ends it. Those that
// come before the page is listening wait for it. One the page never answers
// ends after a while, but not while the page reports progress on a long one
// (which the others then wait behind): one the page never had is withdrawn
// and refused; one that changes the tasks and that the page has is "not
// confirmed" (kNotConfirmedExit), since the page may still apply it. When
// the page is lost (its web process ended), every command line waiting on
// it ends the same way: refused when the page never had it, not confirmed
// when it had a change.
// A change may carry the caller's request id (`requestId`): the same id
// sent again while the first is still with the page waits for that one's
// answer, and once answered (even after its caller gave up) gets the same
// answer again, so that a script retrying a change never applies it twice.
// What the page says is printed without control characters or escape
// sequences, which would otherwise reach the caller's terminal. Thread-safe.
#pragma once

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "contract.h"
#include "result.h"
#include "shell/shell.h"
#include "state/strict_json.h"

namespace quorvelle {

// The exit code of a command that the program may still carry out: it was
// neither confirmed nor refused in time.
inline constexpr int kNotConfirmedExit = 3;

class PageCommandLines {
 public:
  using Send = std::function<void(const Json& request)>;
  using Answer = std::function<void(shell::CommandLineAnswer)>;

  // `timers` runs the time limits; `send` emits the event to the page.
  PageCommandLines(asio::any_io_executor timers, Send send,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(kPageAnswerMs));
  ~PageCommandLines();

  // `request` is the page request ({command, requestId?, ...}); an id is
  // added to it.
  void submit(Json request, Answer answer);

  // How many answered request ids are remembered for retries.
  static constexpr std::size_t kRememberedAnswers = 256;

  // The page listens now: what waited goes out, and later ones at once.
  void page_ready();

  // The page's answer: {id, exitCode: 0 | 1, output: text}.
  Status answer(const Json& args);

  // The page works on a long one: {id, output: text}, printed on the
  // caller's standard error at once. From now on no command line times out
  // until this one is answered.
  Status progress(const Json& args);

  // The page is gone: whatever waits on it fails, and later ones wait for
  // the next page_ready, or, when it is gone for good, fail at once.
  void page_lost(bool for_good);

 private:
  struct Pending;
  // Starts `id`'s time limit afresh; called with the mutex held.
  void arm(std::uint64_t id, Pending& pending);
  void expire(std::uint64_t id);
  // Ends `id`'s wait; `answered`, the page's answer, is remembered for its
  // request id.
  std::unique_ptr<Pending> take(std::uint64_t id,
                                const shell::CommandLineAnswer* answered = nullptr);
  // The answer already given to `key`, if it is remembered; called with
  // the mutex held.
  std::optional<shell::CommandLineAnswer> remembered(const std::string& key) const;

  asio::any_io_executor timers_;
  Send send_;
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  bool ready_ = false;
  bool gone_ = false;
  // A command line the page reported progress on and hasn't answered yet.
  std::optional<std::uint64_t> working_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::unique_ptr<Pending>> pending_;
  std::vector<Json> waiting_;
  // Request ids with the page now, and the last ones answered, oldest first.
  std::map<std::string, std::uint64_t> in_flight_;
  std::deque<std::pair<std::string, shell::CommandLineAnswer>> answered_;
};

// `text` as it may reach a terminal or a panel: escape sequences, control
// characters other than line breaks and tabs, and bidirectional controls
// (which could make a title reorder the rest of the line) taken out.
std::string printable_text(std::string_view text);

// A command line that another process forwarded to this running copy (its
// arguments, the program name left out): none is a plain start, which
// brings the window forward through `show_window`; one is a page request
// (see page_request), which goes to `page`; anything else is refused at
// once (exit 2).
void answer_forwarded_command_line(const std::vector<std::string>& args, PageCommandLines& page,
                                   const std::function<void()>& show_window,
                                   PageCommandLines::Answer answer);

}  // namespace quorvelle

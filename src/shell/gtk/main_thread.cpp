#include "main_thread.h"

#include <glib.h>

#include <atomic>
#include <future>

namespace quorvelle::shell::gtk {
namespace {

std::atomic<bool> event_loop_ended{false};

Failure ended_failure() { return Failure{"the event loop is no longer running", ""}; }

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_event_loop_ended() { event_loop_ended = true; }

Status run_on_main(std::function<void()> work) {
  if (event_loop_ended) return ended_failure();
  if (g_main_context_is_owner(g_main_context_default())) {
    work();
    return success();
  }
  g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_posted,
                             new std::function<void()>(std::move(work)), delete_posted);
  return success();
}

Status run_on_main_and_wait(std::function<void()> work) {
  if (event_loop_ended) return ended_failure();
  if (g_main_context_is_owner(g_main_context_default())) {
    work();
    return success();
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  Status posted = run_on_main([work = std::move(work), done] {
    work();
    done->set_value();
  });
  if (!posted) return posted;
  // If the loop ends before running it, the posted work is dropped with its
  // promise, which then reports a broken promise instead of hanging.
  try {
    finished.get();
  } catch (const std::future_error&) {
    return ended_failure();
  }
  return success();
}

}  // namespace quorvelle::shell::gtk

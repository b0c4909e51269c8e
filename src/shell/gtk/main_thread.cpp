#include "shell/gtk/main_thread.h"

#include <glib.h>

#include <atomic>
#include <future>

namespace quorvelle::shell::gtk {
namespace {

std::atomic<bool> event_loop_ended{false};
std::atomic<GThread*> main_thread{nullptr};

bool on_main_thread() {
  return g_thread_self() == main_thread.load() || g_main_context_is_owner(g_main_context_default());
}

Failure ended_failure() { return Failure{"the event loop is no longer running", ""}; }

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_thread = g_thread_self(); }

void mark_event_loop_ended() { event_loop_ended = true; }

Status run_on_main(std::function<void()> work) {
  if (event_loop_ended) return ended_failure();
  if (on_main_thread()) {
    work();
    return success();
  }
  // Queued, never run on this thread: g_main_context_invoke would run it
  // here whenever no thread owns the default context (before the event loop
  // starts), holding the context meanwhile: GTK then ran off its thread, and
  // the event loop, failing to take its context, never ran at all.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new std::function<void()>(std::move(work)),
                        delete_posted);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return success();
}

Status run_on_main_and_wait(std::function<void()> work) {
  if (event_loop_ended) return ended_failure();
  if (on_main_thread()) {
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

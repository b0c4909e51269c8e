// Getting work onto the GTK main thread, the only thread that may touch GTK
// or WebKit.
#pragma once

#include <functional>

#include "result.h"

namespace quorvelle::shell::gtk {

// Names the calling thread the main thread: the one that opens the display
// and runs the event loop. Called once, before any work is posted.
void mark_main_thread();

// Marks the event loop as ended: later requests fail instead of queueing
// work that would never run.
void mark_event_loop_ended();

// Runs `work` on the main thread: at once when called there, else posted.
// Fails only when the event loop has ended.
Status run_on_main(std::function<void()> work);

// Runs `work` on the main thread and waits for it to finish.
Status run_on_main_and_wait(std::function<void()> work);

}  // namespace quorvelle::shell::gtk

/*
 * Turns a forwarded command line into arguments for the handler and carries its answers back to
 * the waiting process. The handler may answer more than once: each answer is queued as a
 * PendingAnswer, which print_answer() writes out and deletes. The reference taken before the
 * handler runs keeps the caller waiting until the final answer drops it.
 */
#include "shell/gtk/forwarded_command_line.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "i18n/translations.h"

namespace quorvelle::shell::gtk {
namespace {

struct PendingAnswer {
  GApplicationCommandLine* invocation;
  CommandLineAnswer answer;
};

gboolean print_answer(gpointer data) {
  auto* pending = static_cast<PendingAnswer*>(data);
  const CommandLineAnswer& answer = pending->answer;
  if (!answer.out.empty())
    g_application_command_line_print(pending->invocation, "%s", answer.out.c_str());
  if (!answer.err.empty()) {
    g_application_command_line_printerr(pending->invocation, "%s", answer.err.c_str());
  }
  // Earlier answers leave the reference in place for the next one; after the final answer the
  // invocation must not be used again.
  if (answer.final) {
    g_application_command_line_set_exit_status(pending->invocation, answer.exitCode);
    g_object_unref(pending->invocation);
  }
  delete pending;
  return G_SOURCE_REMOVE;
}

}  // namespace

int answer_forwarded_command_line(GApplicationCommandLine* invocation,
                                  const CommandLineHandler& handler) {
  // This process's own start: its window is already up.
  if (!g_application_command_line_get_is_remote(invocation)) return 0;
  int argc = 0;
  g_auto(GStrv) argv = g_application_command_line_get_arguments(invocation, &argc);
  // Drops the program name: {quorvelle, add, x} gives {add, x}. With argc 0, min() keeps the start
  // from passing the end.
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (!handler) {
    g_application_command_line_printerr(invocation, "%s\n",
                                        tr("This copy of Quorvelle takes no commands"));
    return 1;
  }
  g_object_ref(invocation);
  // Printed from an idle callback, never inside the signal's handler: its
  // return value would overwrite the exit status set here.
  handler(std::move(args), [invocation](CommandLineAnswer answer) {
    g_idle_add(print_answer, new PendingAnswer{invocation, std::move(answer)});
  });
  return 0;
}

}  // namespace quorvelle::shell::gtk

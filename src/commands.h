// The command dispatcher: the page's calls by name, each answered once.
#pragma once

#include <asio/any_io_executor.hpp>
#include <string>

#include "shell/shell.h"

namespace quorvelle {

// Answers an unknown name at once with "command NAME not found". A known
// name runs as a task of its own on `executor` and returns at once: the task
// reads the arguments from `args_json` (a bad one is answered with a text
// naming the command, the key and the reason, and the body doesn't run),
// runs the body and answers with its result as JSON text or its failure
// text. A body that throws is answered with a failure text too.
void dispatch_command(const asio::any_io_executor& executor, const std::string& name,
                      std::string args_json, shell::Window& window, shell::Reply reply);

}  // namespace quorvelle

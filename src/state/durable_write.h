// Writing a file so that a crash or a power loss never leaves it partial.
#pragma once

#include <filesystem>
#include <string_view>

#include "result.h"
#include "state/file_system.h"

namespace quorvelle {

// Writes `text` to a new file at `path` and flushes it to stable storage
// before closing it; a failure leaves whatever the path held replaced or not.
Status write_whole_file(FileSystem& files, const std::filesystem::path& path,
                        std::string_view text);

// Creates `directory` with its missing parents, and flushes the parent of
// each directory it made: a directory that appeared isn't on stable storage
// until its parent is, and with it would go every file inside it, however
// well flushed. Does nothing more when `directory` is already there.
Status create_directories_durably(FileSystem& files, const std::filesystem::path& directory);

// Replaces the file at `path` in one step: `path`.tmp is written whole and
// flushed, then renamed onto `path`, and the directory flushed. A reader
// finds the old content or the new, never a mixture; a failed flush fails
// the call (the new content is in place but may not survive a power cut).
Status replace_file_atomically(FileSystem& files, const std::filesystem::path& path,
                               std::string_view text);

}  // namespace quorvelle

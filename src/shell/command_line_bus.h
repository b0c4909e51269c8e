// Where another process hands the running copy a command line on the
// session bus, under the copy's application id: both the copy's side and
// the `quorvelle` command's side use these names.
#pragma once

namespace quorvelle::shell {

inline constexpr char kCommandLineObjectPath[] = "/org/quorvelle/Quorvelle/CommandLine";
inline constexpr char kCommandLineInterface[] = "org.quorvelle.Quorvelle.CommandLine";
// Run(as args) -> (i exit_code, s out, s err): the command line's arguments
// (the program name left out), answered once it is carried out; what `out`
// and `err` hold is printed on the caller's standard output and error.
inline constexpr char kCommandLineRun[] = "Run";
// Progress(s err): a line to print on standard error at once, while the
// caller still waits for Run's answer; sent to the caller alone.
inline constexpr char kCommandLineProgress[] = "Progress";

}  // namespace quorvelle::shell

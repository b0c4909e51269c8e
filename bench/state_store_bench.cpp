// Load and save of documents of 100, 1,000 and 10,000 tasks, each with a few
// history entries, through the real store on the real file system.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "state/state_store.h"

namespace quorvelle {
namespace {

// Builds on the empty state, so fields not set here keep its values. The ids stay 36 characters
// wide because 100000000000 + i keeps twelve digits for the counts benchmarked here.
AppState document_of(int task_count) {
  AppState state = create_empty_state();
  state.stats.lastCompletionDate = "2024-05-01";
  for (int i = 0; i < task_count; ++i) {
    Task task{.id = "0b4c7a2e-1f3d-4e5a-9b6c-" + std::to_string(100000000000 + i),
              .title = "Task number " + std::to_string(i) + " — write the weekly report",
              .createdAt = "2024-05-01T09:00:00.000Z",
              .updatedAt = "2024-05-01T09:30:00.000Z",
              .timeAssignedSeconds = 1500,
              .remainingSeconds = 1200,
              .status = i == 0 ? "in_progress" : "pending",
              .isPaused = false};
    for (const char* type : {"add_time", "add_time", "manual_complete"}) {
      task.history.push_back({type, 300, "2024-05-01T09:10:00.000Z"});
    }
    state.tasks.push_back(std::move(task));
  }
  return state;
}

// Runs the store in a temporary data directory of its own, logs silenced.
class Sandbox {
 public:
  Sandbox() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvelle-bench-XXXXXX").string();
    // mkdtemp replaces the X's inside the buffer it is given, hence the writable pattern string.
    directory_ = ::mkdtemp(pattern.data());
    // Flushed before the redirect, so that text already buffered reaches the real output and not
    // /dev/null.
    std::fflush(stdout);
    // freopen closes the original descriptor; this duplicate is what the destructor restores.
    saved_stdout_ = ::dup(1);
    std::freopen("/dev/null", "w", stdout);
  }
  StateStore store() { return StateStore(posix_file_system(), directory_ / "quorvelle"); }

  ~Sandbox() {
    // Log text still buffered must drain into /dev/null before descriptor 1 is switched back, or
    // it would appear among the benchmark's results.
    std::fflush(stdout);
    ::dup2(saved_stdout_, 1);
    ::close(saved_stdout_);
    std::filesystem::remove_all(directory_);
  }

 private:
  std::filesystem::path directory_;
  int saved_stdout_;
};

void BM_LoadState(benchmark::State& bench) {
  Sandbox sandbox;
  StateStore store = sandbox.store();
  // One save ahead of the timed loop provides the file that each iteration loads.
  store.save_state_to_disk(document_of(static_cast<int>(bench.range(0))));
  for (auto _ : bench) benchmark::DoNotOptimize(store.load_state_from_disk());
}

void BM_SaveState(benchmark::State& bench) {
  Sandbox sandbox;
  StateStore store = sandbox.store();
  // Built outside the loop, so the timing covers the save and not the making of the document.
  const AppState state = document_of(static_cast<int>(bench.range(0)));
  for (auto _ : bench) benchmark::DoNotOptimize(store.save_state_to_disk(state));
}

BENCHMARK(BM_LoadState)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveState)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvelle

BENCHMARK_MAIN();

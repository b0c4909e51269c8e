// Kills a process that saves as fast as it can, at random moments, and
// checks what a crash leaves: state.json is always a whole document, the
// last one finished or the one being saved, and state.json.bak is whole.
//
// Usage: quorvelle_crash_test [KILLS]   (default 300); prints the counts and
// exits 1 when any kill left a file that isn't whole.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "state/app_state.h"
#include "state/file_system.h"
#include "state/state_store.h"

namespace {

using namespace quorvelle;
namespace fs = std::filesystem;

// Shared with the saving child: the number of the save under way, and of
// the last one that finished.
struct Progress {
  std::atomic<int> started;
  std::atomic<int> finished;
};

// Save n: its score is n, and every other one is large, so that kills land
// in every step of a save.
AppState document(int n) {
  AppState state = create_empty_state();
  state.score = n;
  const int tasks = n % 2 == 0 ? 2000 : 3;
  for (int i = 0; i < tasks; ++i) {
    state.tasks.push_back(Task{.id = std::to_string(i),
                               .title = "Task " + std::string(40, 'x'),
                               .createdAt = "2026-12-17T03:15:00.000Z",
                               .updatedAt = "2026-12-17T03:15:00.000Z",
                               .status = "pending"});
  }
  return state;
}

[[noreturn]] void save_forever(const fs::path& directory, Progress& progress, int first) {
  // The store logs every save; the child's output is of no interest.
  std::freopen("/dev/null", "w", stdout);
  StateStore store(posix_file_system(), directory);
  const AppState small = document(first | 1), large = document(first & ~1);
  for (int n = first;; ++n) {
    AppState state = n % 2 == 0 ? large : small;
    state.score = n;
    progress.started = n;
    if (store.save_state_to_disk(state)) progress.finished = n;
  }
}

std::optional<int> score_in(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  Result<AppState> state = parse_app_state(text.str());
  if (!state) return std::nullopt;
  return state.value().score;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
  std::string pattern = (fs::temp_directory_path() / "quorvelle-crash-XXXXXX").string();
  const fs::path directory = ::mkdtemp(pattern.data());
  auto* progress = static_cast<Progress*>(
      ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (progress) Progress{{0}, {0}};

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pause_us(0, 30000);
  int state_was_finished = 0, state_was_in_flight = 0, broken = 0, next = 1;
  for (int kill = 0; kill < kills; ++kill) {
    const pid_t child = ::fork();
    if (child == 0) save_forever(directory, *progress, next);
    ::usleep(static_cast<useconds_t>(pause_us(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    const int finished = progress->finished, started = progress->started;
    const std::optional<int> state = score_in(directory / "state.json");
    const bool backup_whole =
        !fs::exists(directory / "state.json.bak") || score_in(directory / "state.json.bak");
    if (state && *state == finished) {
      ++state_was_finished;
    } else if (state && *state == started) {
      // It landed, but the kill came before the save could say so.
      ++state_was_in_flight;
      progress->finished = started;
    } else if (!(finished == 0 && !fs::exists(directory / "state.json"))) {
      ++broken;
      std::fprintf(stderr, "kill %d: state.json %s (finished %d, started %d)\n", kill,
                   state ? std::to_string(*state).c_str() : "not whole", finished, started);
    }
    if (!backup_whole) {
      ++broken;
      std::fprintf(stderr, "kill %d: state.json.bak is not whole\n", kill);
    }
    next = started + 1;
  }
  fs::remove_all(directory);
  std::printf(
      "%d kills: state.json was the last finished save %d times, the save under way %d times; "
      "%d files not whole\n",
      kills, state_was_finished, state_was_in_flight, broken);
  std::fflush(stdout);
  return broken == 0 ? 0 : 1;
}

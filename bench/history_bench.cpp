// Opening the History view over a log of years of use: 50,000 lines, one
// every 20 minutes back from now. The view reads the last seven days; the
// CSV export reads all of it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "history/history_csv.h"
#include "history/history_log.h"
#include "state/timestamp.h"

namespace quorvelle {
namespace {

using namespace std::chrono_literals;

class HistoryFile {
 public:
  explicit HistoryFile(int lines) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvelle-bench-XXXXXX").string();
    directory_ = ::mkdtemp(pattern.data());
    std::ofstream out(directory_ / "history.jsonl");
    for (int i = lines; i > 0; --i) {
      HistoryEvent event{utc_millis_text(now_ - i * 20min),
                         "0b4c7a2e-1f3d-4e5a-9b6c-" + std::to_string(100000000000 + i),
                         "Task number " + std::to_string(i) + " — write the weekly report",
                         1500,
                         1380,
                         i % 3 == 0 ? HistoryEventKind::kRanOut : HistoryEventKind::kCompleted,
                         300,
                         i % 3 == 0 ? 1 : 2,
                         std::nullopt,
                         std::nullopt,
                         "",
                         ""};
      out << history_line(event);
    }
  }
  ~HistoryFile() { std::filesystem::remove_all(directory_); }

  HistoryLog log() const { return HistoryLog(posix_file_system(), directory_); }
  std::string week_ago() const { return utc_millis_text(now_ - 7 * 24h); }

 private:
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
  std::filesystem::path directory_;
};

// What load_history does for the view: the week's events, answered as JSON.
void BM_HistoryViewRead(benchmark::State& bench) {
  HistoryFile file(static_cast<int>(bench.range(0)));
  HistoryLog log = file.log();
  for (auto _ : bench) {
    Result<HistoryRead> read = log.read(file.week_ago());
    Json events = Json::array();
    for (const HistoryEvent& event : read.value().events)
      events.push_back(history_event_json(event));
    benchmark::DoNotOptimize(events.dump());
  }
}

void BM_HistoryCsvExport(benchmark::State& bench) {
  HistoryFile file(static_cast<int>(bench.range(0)));
  HistoryLog log = file.log();
  for (auto _ : bench) benchmark::DoNotOptimize(history_csv(log.read().value().events));
}

BENCHMARK(BM_HistoryViewRead)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryCsvExport)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvelle

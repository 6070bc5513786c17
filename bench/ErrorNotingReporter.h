// The console report of the engine benchmarks, which also notes whether a
// benchmark ended with an error (SkipWithError: a check on its result
// failed), so that main can fail on a broken result as on a crash. The
// library calls it on the thread that runs the benchmarks, the only one.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace bench {

class ErrorNotingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) any_error_ = any_error_ || r.error_occurred;
  }
  bool AnyError() const { return any_error_; }

 private:
  bool any_error_ = false;
};

}  // namespace bench

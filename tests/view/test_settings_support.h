// Helpers shared by the settings tests and the child process of the kill test:
// capturing what the code under test prints, and the task lists the child
// writes, which the parent must be able to recognise.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace settings_test {

// Sends standard output to a temporary file for the lifetime of the object,
// so the printed lines can be compared. Keep it short-lived: Qt Test reports
// on standard output too.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_fd_ = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() { Restore(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Everything printed so far; ends the capture.
  std::string Text() {
    Restore();
    std::string text;
    std::rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  void Restore() {
    if (saved_fd_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_fd_, STDOUT_FILENO);
    ::close(saved_fd_);
    saved_fd_ = -1;
  }

  std::FILE* file_ = nullptr;
  int saved_fd_ = -1;
};

inline nlohmann::json Record(int action, const std::string& cron, const std::string& name,
                             std::int64_t next_run, bool run, const char* sub_action = nullptr) {
  nlohmann::json record;
  record["name"] = name;
  record["run"] = run;
  record["next_run"] = next_run;
  record["cron_line"] = cron;
  record["action"] = action;
  if (sub_action != nullptr) record["sub_action"] = sub_action;
  return record;
}

// The list that the kill-test child writes in its generation `generation`:
// between 1 and 40 records, all naming the generation, so that a file holding
// parts of two lists cannot pass for one of them.
inline nlohmann::json GenerationList(std::int64_t generation) {
  nlohmann::json list = nlohmann::json::array();
  const int count = 1 + static_cast<int>(generation % 40);
  for (int i = 0; i < count; ++i)
    list.push_back(Record(i % 3, "*/5 * * * * ?",
                          "generation " + std::to_string(generation) + " task " + std::to_string(i),
                          1'700'000'000'000'000 + generation, i % 2 == 0,
                          i % 3 == 1 ? nullptr : "Prof\u00edle \u00e9t\u00e9"));
  return list;
}

}  // namespace settings_test

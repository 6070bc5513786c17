// Helpers shared by the settings tests and the child process of the kill test:
// task records, and the task lists the child writes, which the parent must be
// able to recognise.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace settings_test {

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

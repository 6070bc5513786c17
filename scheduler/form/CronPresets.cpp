#include "CronPresets.h"

const std::map<std::string, std::string> CRON_PRESETS = {
    {"Every 2 days, starting on the 1st at noon", "0 0 12 1/2 * ?"},
    {"Every Weekday at noon", "0 0 12 * * MON-FRI"},
    {"Every day at 10pm", "0 0 22 * * ?"},
    {"Every day at 8.30am", "0 30 8 * * ?"},
    // Second 0 as well: once at the top of the hour, not sixty times in minute 0.
    {"Every hour", "0 0 * * * ?"},
    {"Every minute", "0 * * * * ?"},
    {"Every second", "* * * * * ?"},
    {"Every twelve hours", "0 0 */12 ? * *"},
};

const std::vector<std::pair<std::string, std::string>> SUN_PRESETS = {
    {"At sunset", "@sunset"},
    {"30 minutes before sunset", "@sunset-30m"},
    {"At sunrise on weekdays", "@sunrise MON-FRI"},
};

std::vector<std::pair<std::string, std::string>> AllPresets() {
  std::vector<std::pair<std::string, std::string>> all(CRON_PRESETS.begin(), CRON_PRESETS.end());
  all.insert(all.end(), SUN_PRESETS.begin(), SUN_PRESETS.end());
  return all;
}

std::optional<std::string> PresetText(const std::string& name) {
  for (const auto& [preset, text] : AllPresets())
    if (preset == name) return text;
  return std::nullopt;
}

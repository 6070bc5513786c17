// The ready-made cron expressions the task editor offers, by name. Built once
// during static initialisation and never changed; a std::map, so the editor
// lists the names in byte order, and the sun events after them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern const std::map<std::string, std::string> CRON_PRESETS;

// The sun-event presets, listed after the cron ones, in this order.
extern const std::vector<std::pair<std::string, std::string>> SUN_PRESETS;

// Every preset as the editor lists it: the cron ones, then the sun ones.
std::vector<std::pair<std::string, std::string>> AllPresets();
// The text of the preset named `name`, if there is one.
std::optional<std::string> PresetText(const std::string& name);

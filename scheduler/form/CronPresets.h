// The ready-made cron expressions the task editor offers, by name. Built once
// during static initialisation and never changed; a std::map, so the editor
// lists the names in byte order.
#pragma once

#include <map>
#include <string>

extern const std::map<std::string, std::string> CRON_PRESETS;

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

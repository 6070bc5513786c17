#include "TriggerText.h"

#include <utility>

#include "CronTrigger.h"
#include "cronkit/cron_data.h"

namespace triggers {

std::unique_ptr<Trigger> Parse(const std::string& text) {
  cronkit::CronData data = cronkit::CronData::create(text);
  if (!data.is_valid()) return nullptr;
  return std::make_unique<CronTrigger>(text, std::move(data));
}

std::optional<cronkit::Diagnosis> Diagnosis(std::string_view text) { return cronkit::diagnosis(text); }

std::optional<std::string> Diagnose(std::string_view text) { return cronkit::diagnose(text); }

}  // namespace triggers

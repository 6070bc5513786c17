/*
 * Each function first asks sun::IsSunText and then hands the text to either the sun reader or the
 * cron engine, never to both, so Parse and the two explanations judge a text by the same grammar.
 */
#include "TriggerText.h"

#include <utility>

#include "CronTrigger.h"
#include "Places.h"
#include "SunText.h"
#include "SunTrigger.h"
#include "cronkit/cron_data.h"

namespace triggers {

std::unique_ptr<Trigger> Parse(const std::string& text) {
  if (sun::IsSunText(text)) {
    const sun::SunRead read = sun::ReadSunText(text);
    // A sun text that cannot be read ends here: it is not tried as cron.
    if (!read.spec) return nullptr;
    return std::make_unique<SunTrigger>(*read.spec, sun::PlaceBook::Shared());
  }
  cronkit::CronData data = cronkit::CronData::create(text);
  if (!data.is_valid()) return nullptr;
  return std::make_unique<CronTrigger>(text, std::move(data));
}

std::optional<cronkit::Diagnosis> Diagnosis(std::string_view text) {
  if (sun::IsSunText(text)) return sun::DiagnoseSunText(text);
  return cronkit::diagnosis(text);
}

std::optional<std::string> Diagnose(std::string_view text) {
  if (sun::IsSunText(text)) {
    const std::optional<cronkit::Diagnosis> d = sun::DiagnoseSunText(text);
    return d ? std::optional<std::string>(d->message) : std::nullopt;
  }
  return cronkit::diagnose(text);
}

}  // namespace triggers

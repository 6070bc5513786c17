// The one place that turns the text of a task's time, as the user typed it and
// the task file holds it, into the trigger that gives its runs, or says why it
// gives none: a sun event ("@sunset-30m MON-FRI") or else a six-field cron
// expression. A new kind of trigger is a class of its own and a branch here;
// the runner, the editor, the task list and the task file go on asking only
// this.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Trigger.h"
#include "cronkit/diagnose.h"

namespace triggers {

// The trigger of `text`, or null when the text gives none. Parses through the
// engine's cache: user-interface thread only.
std::unique_ptr<Trigger> Parse(const std::string& text);

// Why `text` gives no trigger, as one sentence, and the text to type instead
// where one is obvious; empty exactly when Parse gives a trigger. Any thread.
std::optional<cronkit::Diagnosis> Diagnosis(std::string_view text);
// The sentence of Diagnosis() alone, cheaper: for every keystroke.
std::optional<std::string> Diagnose(std::string_view text);

}  // namespace triggers

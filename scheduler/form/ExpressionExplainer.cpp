#include "ExpressionExplainer.h"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <vector>

#include "Announcer.h"
#include "PlainToolTip.h"
#include "PluginLog.h"
#include "ReadableColours.h"
#include "RunTimes.h"
#include "TimeUtils.h"
#include "TriggerText.h"
#include "cronkit/clock.h"

using pluginlog::Guarded;

namespace {

// The list is refreshed at least this often while it is shown: a change of the
// clock or of the UTC offset moves the present without passing a listed run.
constexpr cronkit::Duration kLongestRefresh{std::chrono::minutes{1}};
constexpr cronkit::Duration kSecond{std::chrono::seconds{1}};
// A pause in typing this long, and the reason the text is rejected is spoken:
// once per pause, not once per key.
constexpr int kTypingPauseMs = 1000;
// About as wide as a six-field text with a list or two, in average letters:
// a suggestion wider than that is shortened on its button.
constexpr int kSuggestionChars = 32;

// A word wraps only at its spaces, and a long list of values in a suggestion
// has none: without a break in it the form would grow as wide as the list.
// Breaks that show nothing (U+200B) after the commas of a long word.
QString Breakable(const QString& text) {
  constexpr int kLongWord = 30;
  QString out;
  out.reserve(text.size() + text.size() / 2);
  for (int start = 0; start < text.size();) {
    int end = start;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const QStringView word = QStringView(text).mid(start, end - start);
    if (word.size() > kLongWord) {
      for (const QChar c : word) {
        out += c;
        if (c == QLatin1Char(',')) out += QChar(0x200B);
      }
    } else {
      out += word;
    }
    if (end < text.size()) out += text[end];
    start = end + 1;
  }
  return out;
}

const QColor kDarkRed(0xB0, 0x00, 0x20);
const QColor kLightRed(0xFF, 0x8A, 0x80);

QLabel* NewLabel(QWidget* form_, const char* object_name, const QString& text) {
  auto* label = new QLabel(text, form_);
  label->setObjectName(QString::fromLatin1(object_name));
  // The diagnosis quotes what was typed: never read as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

ExpressionExplainer::ExpressionExplainer(QWidget* form, QGridLayout* grid, int first_row, QLineEdit* field,
                                         const TaskListModel& model, TaskId id, const cronkit::Clocks& clocks)
    : QObject(form),
      form_(form),
      grid_(grid),
      first_row_(first_row),
      field_(field),
      model_(model),
      id_(id),
      clocks_(clocks) {
  form->installEventFilter(this);
  connect(field_, &QLineEdit::textEdited, this, [this] {
    edited_ = true;
    if (typing_pause_) typing_pause_->start();
  });
  // After the form's own handler, which applies the text: what is spoken is
  // what holds then. With the focus still there it was Enter, asked for again.
  connect(field_, &QLineEdit::editingFinished, this, [this] {
    if (typing_pause_) typing_pause_->stop();
    SpeakRejection(field_->hasFocus());
  });
}

QColor ExpressionExplainer::ErrorColour(const QColor& window) {
  using readable::ContrastRatio;
  return readable::On(ContrastRatio(kDarkRed, window) >= ContrastRatio(kLightRed, window) ? kDarkRed : kLightRed,
                      window);
}

void ExpressionExplainer::RecordChanged(TaskRecord::Fields fields) {
  if (!explanation_) return;  // made, and filled, when the form is first shown
  const bool meaning = (fields & (TaskRecord::kExpression | TaskRecord::kRunning | TaskRecord::kApplied)) != 0;
  const bool ran = (fields & TaskRecord::kLastRun) != 0;
  if (meaning) ShowExplanation();
  if (ran) ShowLastRun();
  if (meaning || ran) RefreshRuns();
}

void ExpressionExplainer::FormShown() {
  Guarded("Explaining the expression", [this] {
    if (!explanation_) Build();
    RefreshRuns();
  });
}

bool ExpressionExplainer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_) return false;
  switch (event->type()) {
    case QEvent::Show:
      FormShown();
      break;
    case QEvent::Hide:
      if (refresh_) refresh_->stop();
      break;
    case QEvent::PaletteChange:
      if (explanation_) Guarded("Colouring the explanation", [this] { ShowColour(); });
      break;
    case QEvent::LocaleChange:
      if (explanation_) Guarded("Explaining the expression", [this] {
        ShowExplanation();
        RefreshRuns();
        ShowLastRun();
      });
      break;
    default:
      break;
  }
  return false;
}

void ExpressionExplainer::Build() {
  auto caption = [this](const char* object_name, const char* text, int row) {
    QLabel* label = NewLabel(form_, object_name, QString::fromLatin1(text));
    // Level with the first line of a text that wraps or has several.
    grid_->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    label->show();
  };
  auto text = [this](const char* object_name, const QString& initial, int row) {
    QLabel* label = NewLabel(form_, object_name, initial);
    grid_->addWidget(label, row, 2, 1, 2);
    label->show();
    return label;
  };
  caption("label_explanation", "Meaning", first_row_);
  caption("label_next_runs", "Upcoming runs", first_row_ + 2);
  caption("label_last_run", "Last run:", first_row_ + 3);
  explanation_ = text("cron_explanation", QString(), first_row_);
  explanation_->setWordWrap(true);
  suggestion_ = new QPushButton(form_);
  suggestion_->setObjectName(QStringLiteral("cron_suggestion"));
  grid_->addWidget(suggestion_, first_row_ + 1, 2, 1, 2, Qt::AlignLeft);
  connect(suggestion_, &QPushButton::clicked, this,
          [this] { Guarded("Using the suggestion", [this] { UseSuggestion(); }); });
  runs_ = text("next_runs", QString(), first_row_ + 2);
  last_run_ = text("last_run", QString(), first_row_ + 3);
  grid_->setRowStretch(first_row_ + 4, 1);

  refresh_ = new QTimer(this);
  refresh_->setSingleShot(true);
  // Only the shown task has it running, at most once a second.
  refresh_->setTimerType(Qt::PreciseTimer);
  connect(refresh_, &QTimer::timeout, this, [this] { Guarded("Listing the next runs", [this] { RefreshRuns(); }); });
  typing_pause_ = new QTimer(this);
  typing_pause_->setSingleShot(true);
  typing_pause_->setInterval(kTypingPauseMs);
  connect(typing_pause_, &QTimer::timeout, this, [this] { SpeakRejection(false); });

  ShowExplanation();
  ShowLastRun();
}

void ExpressionExplainer::ShowExplanation() {
  const TaskRecord& record = Record();
  const std::string& text = record.expression;
  const std::optional<cronkit::Diagnosis> diagnosis = triggers::Diagnosis(text);
  suggested_ = diagnosis && diagnosis->suggestion ? *diagnosis->suggestion : std::string();
  // "&U": Alt+U applies it too. Suggested texts hold no '&' of their own. A
  // long one (a list of values) is shortened in the middle on the button, so
  // that the form keeps its width; the tooltip and the name hold it whole.
  const QString whole = QString::fromStdString(suggested_);
  const QFontMetrics metrics = suggestion_->fontMetrics();
  const QString shown = metrics.elidedText(whole, Qt::ElideMiddle, metrics.averageCharWidth() * kSuggestionChars);
  suggestion_->setText(QStringLiteral("&Use '%1'").arg(shown));
  suggestion_->setToolTip(shown == whole ? QString() : plaintooltip::Of(QStringLiteral("Use '%1'").arg(whole)));
  suggestion_->setAccessibleName(QStringLiteral("Use '%1'").arg(whole));
  suggestion_->setVisible(!suggested_.empty());
  const cronkit::ClockStyle style = TimeUtils::ClockStyleOf(form_->locale());
  if (record.running && record.applied != text) {
    // The task runs on what it ran: the runs listed are those, and the user
    // reads that the text is not what runs, and how to make it so.
    listed_ = triggers::Parse(record.applied);
    const std::string still = "Still runs: " + (listed_ ? listed_->Describe(style) : std::string());
    if (diagnosis) {
      ShowMeaning(QString::fromStdString("Not applied: " + diagnosis->message + ". " + still), true);
    } else {
      const std::unique_ptr<triggers::Trigger> typed = triggers::Parse(text);
      ShowMeaning(QString::fromStdString((typed ? typed->Describe(style) : std::string()) +
                                         "\nNot applied yet: press Enter to apply. " + still),
                  false);
    }
    return;
  }
  if (diagnosis) {
    listed_.reset();
    ShowMeaning(QString::fromStdString(diagnosis->message), true);
    return;
  }
  listed_ = triggers::Parse(text);
  ShowMeaning(QString::fromStdString(listed_ ? Meaning(*listed_, style) : std::string()), false);
}

std::string ExpressionExplainer::Meaning(const triggers::Trigger& trigger, cronkit::ClockStyle style) const {
  // A sun event adds today's run and, on a line of its own, the place.
  std::string text = trigger.Describe(style);
  const std::string situation = trigger.Situation(clocks_.system_now(), clocks_, style);
  if (!situation.empty()) text += " (" + situation + ")";
  const std::string place = trigger.PlaceLine(clocks_);
  if (!place.empty()) text += "\n" + place;
  return text;
}

void ExpressionExplainer::PlaceChanged() {
  if (!explanation_) return;
  Guarded("Explaining the expression", [this] {
    ShowExplanation();
    RefreshRuns();
  });
}

void ExpressionExplainer::ShowMeaning(const QString& text, bool is_rejection) {
  rejected_ = is_rejection;
  // Accepted in between: the same reason again is news again.
  if (!rejected_) spoken_.clear();
  explanation_->setText(Breakable(text));
  ShowColour();
  // Also on the field, where the focus stays while the user types: as its
  // accessible description, whose change is an event a screen reader speaks.
  // (Qt 5 has no accessible state for a rejected entry.)
  const QString reason = rejected_ ? text : QString();
  if (field_->accessibleDescription() != reason) field_->setAccessibleDescription(reason);
}

void ExpressionExplainer::UseSuggestion() {
  if (suggested_.empty()) return;
  // The field's own signals carry it on: the record, the check, the preset,
  // the border.
  const QString text = QString::fromStdString(suggested_);
  field_->setFocus(Qt::OtherFocusReason);
  field_->setText(text);
  // The focus moved back to the field, which says nothing of the change.
  const TaskRecord& record = Record();
  Announcer::Announce(field_, record.running && record.applied != record.expression
                                  ? QStringLiteral("Applied '%1': press Enter to run it").arg(text)
                                  : QStringLiteral("Applied '%1'").arg(text));
}

void ExpressionExplainer::SpeakRejection(bool asked) {
  if (!explanation_ || !rejected_) {
    spoken_.clear();
    return;
  }
  const QString reason = explanation_->text();
  // A field only passed through says nothing: its description holds the
  // reason, which the screen reader reads with the focus.
  if (!asked && (!edited_ || reason == spoken_)) return;
  spoken_ = reason;
  edited_ = false;
  Announcer::Announce(field_, reason);
}

void ExpressionExplainer::ShowColour() {
  const QColor error = ErrorColour(form_->palette().color(QPalette::Window));
  auto colour = [&error](QLabel* label, bool in_error) {
    if (!in_error) {
      // Nothing of its own: the label takes the form's colours again.
      label->setPalette(QPalette());
      return;
    }
    QPalette palette;
    palette.setColor(QPalette::WindowText, error);
    label->setPalette(palette);
  };
  colour(explanation_, rejected_);
  if (last_run_) {
    const TaskRecord& record = Record();
    colour(last_run_, record.last_run != cronkit::SysTime{} && record.last_run_failure.has_value());
  }
}

void ExpressionExplainer::RefreshRuns() {
  if (!runs_) return;
  refresh_->stop();
  if (!listed_) {
    runs_->setText(QStringLiteral("-"));
    return;
  }
  const cronkit::SysTime now = clocks_.system_now();
  const cronkit::LocalClock zone(clocks_);
  // The run of this second, once carried out, is "Last run:", not upcoming.
  // `from` stays `now` at the end of time, where no second follows.
  const cronkit::SysTime last = Record().last_run;
  cronkit::SysTime from = now;
  if (last != cronkit::SysTime{} && last >= cronkit::start_of_second(now)) cronkit::checked_add(last, kSecond, from);
  // A running task runs first when its plan says, which can be later than a
  // search from now: back in a repeated autumn hour after its time ran, or
  // after the clock was set back, a fixed time is not made again. The plan's
  // run leads the list, the rest follow it.
  std::vector<cronkit::SysTime> upcoming;
  cronkit::SysTime after_planned;
  if (Record().running && Record().next_run > from && cronkit::checked_add(Record().next_run, kSecond, after_planned)) {
    upcoming = listed_->Upcoming(after_planned, clocks_, kRunsListed - 1);
    upcoming.insert(upcoming.begin(), Record().next_run);
  } else {
    upcoming = listed_->Upcoming(from, clocks_, kRunsListed);
  }
  const runtimes::HourClock hours = TimeUtils::HourClockOf(form_->locale());
  QStringList lines;
  // A stopped task runs at none of them: they are what a start would bring.
  if (!Record().running && !upcoming.empty()) lines << QStringLiteral("Once started, it would run at:");
  for (const cronkit::SysTime run : upcoming) lines << QString::fromStdString(runtimes::Format(run, now, zone, hours));
  if (upcoming.empty())
    lines << QStringLiteral("No run found");
  else if (upcoming.size() < kRunsListed)
    lines << QStringLiteral("No later run found");
  runs_->setText(lines.join(QLatin1Char('\n')));

  if (!form_->isVisible()) return;  // hidden, nobody to see it
  // Today's run in the meaning moves on with the days.
  if (!listed_->Situation(now, clocks_, cronkit::ClockStyle::twenty_four_hour).empty()) {
    const cronkit::ClockStyle style = TimeUtils::ClockStyleOf(form_->locale());
    if (!rejected_ && Record().expression == Record().StoredExpression())
      ShowMeaning(QString::fromStdString(Meaning(*listed_, style)), false);
  }
  // Nothing listed, nothing that time could change.
  if (upcoming.empty()) return;
  // The list changes when its first run has passed: at the whole second after it.
  const cronkit::Duration until = cronkit::saturating_difference(upcoming.front(), now);  // > -1 s
  const cronkit::Duration wait = until >= kLongestRefresh ? kLongestRefresh
                                                          : std::max(until + kSecond, cronkit::Duration{1});
  refresh_->start(static_cast<int>((wait.count() + 999) / 1000));
}

void ExpressionExplainer::ShowLastRun() {
  const TaskRecord& record = Record();
  if (record.last_run == cronkit::SysTime{}) {
    last_run_->setText(QStringLiteral("-"));
  } else {
    const cronkit::LocalClock zone(clocks_);
    std::string text = runtimes::Format(record.last_run, clocks_.system_now(), zone,
                                        TimeUtils::HourClockOf(form_->locale()));
    if (record.last_run_failure) text += " \u2014 " + *record.last_run_failure;
    last_run_->setText(QString::fromStdString(text));
  }
  ShowColour();
}

#include "ExpressionExplainer.h"

#include <QColor>
#include <QEvent>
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

#include "PluginLog.h"
#include "ReadableColours.h"
#include "RunTimes.h"
#include "cronkit/clock.h"
#include "cronkit/cron_data.h"
#include "cronkit/describe.h"
#include "cronkit/diagnose.h"

using pluginlog::Guarded;

namespace {

// The list is refreshed at least this often while it is shown: a change of the
// clock or of the UTC offset moves the present without passing a listed run.
constexpr cronkit::Duration kLongestRefresh{60 * cronkit::kMicrosPerSecond};

const QColor kDarkRed(0xB0, 0x00, 0x20);
const QColor kLightRed(0xFF, 0x8A, 0x80);

QLabel* NewLabel(QWidget* form, const char* object_name, const QString& text) {
  auto* label = new QLabel(text, form);
  label->setObjectName(QString::fromLatin1(object_name));
  // The diagnosis quotes what was typed: never read as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

ExpressionExplainer::ExpressionExplainer(QWidget* form, QGridLayout* grid, int first_row, QLineEdit* expression,
                                         const cronkit::Clocks& clocks)
    : QObject(form),
      form(form),
      grid(grid),
      first_row(first_row),
      expression(expression),
      clocks(clocks),
      zone(clocks) {
  form->installEventFilter(this);
}

runtimes::HourClock ExpressionExplainer::HourClockOf(const QLocale& locale) {
  return locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive)
             ? runtimes::HourClock::k12
             : runtimes::HourClock::k24;
}

cronkit::ClockStyle ExpressionExplainer::ClockStyleOf(const QLocale& locale) {
  return HourClockOf(locale) == runtimes::HourClock::k12 ? cronkit::ClockStyle::twelve_hour
                                                          : cronkit::ClockStyle::twenty_four_hour;
}

QColor ExpressionExplainer::ErrorColour(const QColor& window) {
  using readable::ContrastRatio;
  return readable::On(ContrastRatio(kDarkRed, window) >= ContrastRatio(kLightRed, window) ? kDarkRed : kLightRed,
                      window);
}

void ExpressionExplainer::ExpressionChanged(const std::string& text, const std::optional<std::string>& diagnosis) {
  if (!explanation) return;  // made, and filled, when the form is first shown
  ShowExplanation(text, diagnosis);
  RefreshRuns();
}

void ExpressionExplainer::RunsExpression(const std::optional<std::string>& now_applied) {
  applied = now_applied;
  if (!explanation) return;
  const std::string current = expression->text().toStdString();
  ShowExplanation(current, cronkit::diagnose(current));
  RefreshRuns();
}

void ExpressionExplainer::RunCarriedOut(cronkit::SysTime second, const std::optional<std::string>& failure) {
  last_run_second = second;
  last_run_failure = failure;
  if (!last_run) return;
  ShowLastRun();
  RefreshRuns();
}

void ExpressionExplainer::FormShown() {
  Guarded("Explaining the expression", [this] {
    if (!explanation) Build();
    RefreshRuns();
  });
}

bool ExpressionExplainer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form) return false;
  switch (event->type()) {
    case QEvent::Show:
      FormShown();
      break;
    case QEvent::Hide:
      if (refresh) refresh->stop();
      break;
    case QEvent::PaletteChange:
      if (explanation) Guarded("Colouring the explanation", [this] { ShowColour(); });
      break;
    case QEvent::LocaleChange:
      if (explanation) Guarded("Explaining the expression", [this] {
        const std::string current = expression->text().toStdString();
        ShowExplanation(current, cronkit::diagnose(current));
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
    QLabel* label = NewLabel(form, object_name, QString::fromLatin1(text));
    // Level with the first line of a text that wraps or has several.
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    label->show();
  };
  auto text = [this](const char* object_name, const QString& initial, int row) {
    QLabel* label = NewLabel(form, object_name, initial);
    grid->addWidget(label, row, 2, 1, 2);
    label->show();
    return label;
  };
  caption("label_explanation", "Meaning", first_row);
  caption("label_next_runs", "Upcoming runs", first_row + 2);
  caption("label_last_run", "Last run:", first_row + 3);
  explanation = text("cron_explanation", QString(), first_row);
  explanation->setWordWrap(true);
  suggestion = new QPushButton(form);
  suggestion->setObjectName(QStringLiteral("cron_suggestion"));
  grid->addWidget(suggestion, first_row + 1, 2, 1, 2, Qt::AlignLeft);
  connect(suggestion, &QPushButton::clicked, this,
          [this] { Guarded("Using the suggestion", [this] { UseSuggestion(); }); });
  runs = text("next_runs", QString(), first_row + 2);
  last_run = text("last_run", QString(), first_row + 3);
  grid->setRowStretch(first_row + 4, 1);

  refresh = new QTimer(this);
  refresh->setSingleShot(true);
  // Only the shown task has it running, at most once a second.
  refresh->setTimerType(Qt::PreciseTimer);
  connect(refresh, &QTimer::timeout, this, [this] { Guarded("Listing the next runs", [this] { RefreshRuns(); }); });

  const std::string current = expression->text().toStdString();
  ShowExplanation(current, cronkit::diagnose(current));
  ShowLastRun();
}

void ExpressionExplainer::ShowExplanation(const std::string& text, const std::optional<std::string>& diagnosis) {
  suggested.clear();
  // The message came with the verdict; the suggestion is asked for only
  // when there is something to mend.
  if (diagnosis) {
    if (const std::optional<cronkit::Diagnosis> d = cronkit::diagnosis(text); d && d->suggestion)
      suggested = *d->suggestion;
  }
  // "&U": Alt+U applies it too. Suggested texts hold no '&' of their own.
  suggestion->setText(QStringLiteral("&Use '%1'").arg(QString::fromStdString(suggested)));
  suggestion->setVisible(!suggested.empty());
  const cronkit::ClockStyle style = ClockStyleOf(form->locale());
  if (applied && *applied != text) {
    // The task runs on what it ran: the runs listed are those, and the user
    // reads that the text is not what runs, and how to make it so.
    const cronkit::CronData runs_now = cronkit::CronData::create(*applied);
    const std::string still = "Still runs: " + cronkit::describe(runs_now, style);
    schedule.emplace(runs_now);
    if (diagnosis)
      ShowMeaning(QString::fromStdString("Not applied: " + *diagnosis + ". " + still), true);
    else
      ShowMeaning(QString::fromStdString(cronkit::describe(cronkit::CronData::create(text), style) +
                                         "\nNot applied yet: press Enter to apply. " + still),
                  false);
    return;
  }
  if (diagnosis) {
    schedule.reset();
    ShowMeaning(QString::fromStdString(*diagnosis), true);
    return;
  }
  const cronkit::CronData data = cronkit::CronData::create(text);
  schedule.emplace(data);
  ShowMeaning(QString::fromStdString(cronkit::describe(data, style)), false);
}

void ExpressionExplainer::ShowMeaning(const QString& text, bool is_rejection) {
  rejected = is_rejection;
  explanation->setText(text);
  ShowColour();
  // Also on the field, where the focus stays while the user types: as its
  // accessible description, whose change is an event a screen reader speaks.
  // (Qt 5 has no accessible state for a rejected entry.)
  const QString reason = rejected ? text : QString();
  if (expression->accessibleDescription() != reason) expression->setAccessibleDescription(reason);
}

void ExpressionExplainer::UseSuggestion() {
  if (suggested.empty()) return;
  // The field's own signals carry it on: the check, the preset, the border.
  const QString text = QString::fromStdString(suggested);
  expression->setFocus(Qt::OtherFocusReason);
  expression->setText(text);
}

void ExpressionExplainer::ShowColour() {
  const QColor error = ErrorColour(form->palette().color(QPalette::Window));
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
  colour(explanation, rejected);
  if (last_run) colour(last_run, last_run_failure.has_value());
}

void ExpressionExplainer::RefreshRuns() {
  if (!runs) return;
  refresh->stop();
  if (!schedule) {
    runs->setText(QStringLiteral("-"));
    return;
  }
  const cronkit::SysTime now = clocks.system_now();
  // The run of this second, once carried out, is "Last run:", not upcoming.
  // `from` stays `now` at the end of time, where no second follows.
  cronkit::SysTime from = now;
  if (last_run_second && *last_run_second >= cronkit::start_of_second(now))
    cronkit::checked_add(*last_run_second, cronkit::Duration{cronkit::kMicrosPerSecond}, from);
  const std::vector<cronkit::SysTime> upcoming = runtimes::Upcoming(*schedule, from, zone, kRunsListed);
  const runtimes::HourClock hours = HourClockOf(form->locale());
  QStringList lines;
  for (const cronkit::SysTime run : upcoming)
    lines << QString::fromStdString(runtimes::Format(run, now, zone, hours));
  if (upcoming.empty())
    lines << QStringLiteral("No run found");
  else if (upcoming.size() < kRunsListed)
    lines << QStringLiteral("No later run found");
  runs->setText(lines.join(QLatin1Char('\n')));

  // Nothing listed, nothing that time could change; hidden, nobody to see it.
  if (upcoming.empty() || !form->isVisible()) return;
  // The list changes when its first run has passed: at the whole second after it.
  const cronkit::Duration until = cronkit::saturating_difference(upcoming.front(), now);  // > -1 s
  const cronkit::Duration wait = until >= kLongestRefresh
                                     ? kLongestRefresh
                                     : std::max(until + cronkit::Duration{cronkit::kMicrosPerSecond}, cronkit::Duration{1});
  refresh->start(static_cast<int>((wait.count() + 999) / 1000));
}

void ExpressionExplainer::ShowLastRun() {
  if (!last_run_second) {
    last_run->setText(QStringLiteral("-"));
  } else {
    std::string text = runtimes::Format(*last_run_second, clocks.system_now(), zone, HourClockOf(form->locale()));
    if (last_run_failure) text += " \u2014 " + *last_run_failure;
    last_run->setText(QString::fromStdString(text));
  }
  ShowColour();
}

// Explains a task's cron expression below its editor form: what the text means
// or, in the theme's error colour, why it is rejected, with a button that puts
// the engine's suggested text in the field, and, while a running task's field
// holds a text it does not run, that the text is not applied and what still
// runs; the next five runs of what runs (of the text while the task is
// stopped); the task's last run in this session, with the reason when it
// could not do what it was set to do. Owned by the task widget (Qt parent). Its
// widgets are made in the form's grid the first time the form is shown, so
// that the thousands of tasks a restore builds and nobody looks at get none,
// and its one refresh timer runs only while the form is visible. The clocks
// it lists runs by are its owner's. User-interface thread only.
#pragma once

#include <QObject>
#include <cstddef>
#include <optional>
#include <string>

#include "RunTimes.h"
#include "cronkit/clock.h"
#include "cronkit/clocks.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/describe.h"
#include "cronkit/time.h"

class QColor;
class QGridLayout;
class QLabel;
class QLineEdit;
class QLocale;
class QPushButton;
class QString;
class QTimer;
class QWidget;

class ExpressionExplainer : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kRunsListed = 5;

  // Explains the text of `expression`, a field of `form`. Rows `first_row` to
  // `first_row + 3` of `grid`, the form's layout, are its own: captions in
  // column 0, texts across columns 2 and 3; the row after them takes the
  // form's spare height, so that they stay close to the fields above. Clock
  // times follow the form's locale: 12-hour where its time format is. Runs
  // are listed as of `clocks`' present, in their zone; `clocks` must outlive
  // the explainer.
  ExpressionExplainer(QWidget* form, QGridLayout* grid, int first_row, QLineEdit* expression,
                      const cronkit::Clocks& clocks);

  // The field's text is now `text`; `diagnosis` is cronkit::diagnose's verdict.
  void ExpressionChanged(const std::string& text, const std::optional<std::string>& diagnosis);
  // The task runs `applied` from now on; nothing while it is stopped.
  void RunsExpression(const std::optional<std::string>& applied);
  // The task has run in the real second `second`; `failure` says why that
  // run did nothing, if it did nothing.
  void RunCarriedOut(cronkit::SysTime second, const std::optional<std::string>& failure = std::nullopt);

  // The form is shown: for a show whose event came before the explainer was
  // made; later shows it sees itself.
  void FormShown();

  // Readable on `window`: a dark red on light windows, a light red on dark,
  // at readable::kOnWindow.
  static QColor ErrorColour(const QColor& window);
  // The clock of the locale's own time format, 12 or 24 hours, which run
  // times and descriptions follow: for runtimes::Format and cronkit::describe.
  static runtimes::HourClock HourClockOf(const QLocale& locale);
  static cronkit::ClockStyle ClockStyleOf(const QLocale& locale);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The tests reach the timer through it; nothing else does.
  friend class ExpressionExplainerTestAccess;

  void Build();
  void ShowExplanation(const std::string& text, const std::optional<std::string>& diagnosis);
  // The one place the Meaning row is set: `text` is a meaning or, when
  // `is_rejection`, why the text is not taken, shown in the error colour and
  // given to the expression field as its accessible description.
  void ShowMeaning(const QString& text, bool is_rejection);
  // Puts the suggested text in the field, which then follows it as if typed.
  void UseSuggestion();
  void ShowColour();
  // Lists the runs as of now and, while the form is visible, arms the timer
  // for the moment the list changes.
  void RefreshRuns();
  void ShowLastRun();

  QWidget* const form;
  QGridLayout* const grid;
  const int first_row;
  QLineEdit* const expression;
  // The present and the zone; through `zone` where the engine wants a clock.
  const cronkit::Clocks& clocks;
  const cronkit::LocalClock zone;

  // Made by Build, null before; children of the form, the timer of this.
  QLabel* explanation = nullptr;
  QPushButton* suggestion = nullptr;  // shown only while there is a suggestion
  QLabel* runs = nullptr;
  QLabel* last_run = nullptr;
  QTimer* refresh = nullptr;
  // Kept only once built: the search of what runs, or of the text while the
  // task is stopped and the text is valid.
  std::optional<cronkit::CronSchedule> schedule;
  bool rejected = false;  // the explanation shows a diagnosis
  std::string suggested;  // the text the suggestion button puts in the field
  std::optional<std::string> applied;  // what the task runs; none while stopped
  std::optional<cronkit::SysTime> last_run_second;
  std::optional<std::string> last_run_failure;
};

// Explains a task's expression below its editor form, from the task's record:
// what the text as typed means or, in the theme's error colour, why it is
// rejected, with a button that puts the engine's suggested text in the field;
// while a running task's text is not what it runs, that it is not applied and
// what still runs; the next five runs of what runs (of the text while the task
// is stopped, said to be those a start would bring); the task's last run in
// this session, with the reason when it could not do what it was set to do.
// Owned by the task's form (Qt parent); reads the record in the model, which
// its owner keeps, and keeps only what it worked out from it. Its widgets are
// made in the form's grid the first time the form is shown, so that the
// thousands of tasks a restore builds and nobody looks at get none, and its
// one refresh timer runs only while the form is visible. User-interface
// thread only.
#pragma once

#include <QObject>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "TaskListModel.h"
#include "TaskRecord.h"
#include "Trigger.h"
#include "cronkit/clocks.h"

class QColor;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

class ExpressionExplainer : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kRunsListed = 5;

  // Explains the record of `id` in `model`, whose expression `field` of `form`
  // edits. Rows `first_row` to `first_row + 3` of `grid`, the form's layout,
  // are its own: captions in column 0, texts across columns 2 and 3; the row
  // after them takes the form's spare height, so that they stay close to the
  // fields above. Clock times follow the form's locale: 12-hour where its
  // time format is. The model and the clocks must outlive it.
  ExpressionExplainer(QWidget* form, QGridLayout* grid, int first_row, QLineEdit* field, const TaskListModel& model,
                      TaskId id, const cronkit::Clocks& clocks);

  // The record's `fields` were set.
  void RecordChanged(TaskRecord::Fields fields);

  // The form is shown: for a show whose event came before the explainer was
  // made; later shows it sees itself.
  void FormShown();

  // The place of the sun tasks was set: their meaning and runs are shown anew.
  void PlaceChanged();

  // Readable on `window`: a dark red on light windows, a light red on dark,
  // at readable::kOnWindow.
  static QColor ErrorColour(const QColor& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The tests reach the timer through it; nothing else does.
  friend class ExpressionExplainerTestAccess;

  const TaskRecord& Record() const { return model_.Record(id_); }
  void Build();
  void ShowExplanation();
  // What `trigger` means, with what the present adds and its place.
  std::string Meaning(const triggers::Trigger& trigger, cronkit::ClockStyle style) const;
  // The one place the Meaning row is set: `text` is a meaning or, when
  // `is_rejection`, why the text is not taken, shown in the error colour and
  // given to the expression field as its accessible description.
  void ShowMeaning(const QString& text, bool is_rejection);
  // Puts the suggested text in the field, which then follows it as if typed,
  // and says so.
  void UseSuggestion();
  // Speaks why the text is rejected, if it is: when `asked` (Enter), and
  // else when it was typed since and the reason is not the one spoken last.
  void SpeakRejection(bool asked);
  void ShowColour();
  // Lists the runs as of now and, while the form is visible, arms the timer
  // for the moment the list changes.
  void RefreshRuns();
  void ShowLastRun();

  QWidget* const form_;
  QGridLayout* const grid_;
  const int first_row_;
  QLineEdit* const field_;
  const TaskListModel& model_;
  const TaskId id_;
  const cronkit::Clocks& clocks_;

  // Made by Build, null before; children of the form, the timer of this.
  QLabel* explanation_ = nullptr;
  QPushButton* suggestion_ = nullptr;  // shown only while there is a suggestion
  QLabel* runs_ = nullptr;
  QLabel* last_run_ = nullptr;
  QTimer* refresh_ = nullptr;
  QTimer* typing_pause_ = nullptr;  // runs from a key in the field until a pause
  // Worked out from the record by ShowExplanation: the trigger whose runs are
  // listed (what runs, or the text while the task is stopped and the text is
  // valid), whether the meaning shows a rejection, and the suggested text.
  std::unique_ptr<triggers::Trigger> listed_;
  bool rejected_ = false;
  std::string suggested_;
  QString spoken_;  // the reason spoken last, until the text is accepted
  bool edited_ = false;  // typed into since the reason was last spoken
};

#include "ScheduledTask.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <vector>

#include "CronPresets.h"
#include "DocsLink.h"
#include "ExpressionExplainer.h"
#include "HostActions.h"
#include "PlainToolTip.h"
#include "PluginLog.h"
#include "ReadableColours.h"
#include "RunTimes.h"
#include "TimeUtils.h"
#include "TriggerText.h"
#include "cronkit/clock.h"
#include "ui_ScheduledTask.h"

using nlohmann::json;
using pluginlog::Guarded;
using pluginlog::Outside;
using pluginlog::PrintLine;

namespace {

// Marks a sub-action item that stands for a stored choice the host does not
// list now.
constexpr int kUnavailableRole = Qt::UserRole + 1;
const char kInvalidExpressionStyle[] = "border:2px solid red";
// The explainer's rows, below the form's spacer row.
constexpr int kExplainerFirstRow = 7;
constexpr cronkit::Duration kDay{std::chrono::hours{24}};

}  // namespace

ScheduledTask::ScheduledTask(TaskList& list, TaskId task_id, QWidget* parent)
    : QWidget(parent), tasks(list), id(task_id), list_alive(&list) {
  // The form's name, which the task has before its form is made.
  setObjectName(QStringLiteral("ScheduledTask"));
  tasks.Model().Watch(id, this);
}

ScheduledTask::~ScheduledTask() {
  // The record stays the list's; only its view goes.
  if (list_alive && tasks.Model().Contains(id)) tasks.Model().Watch(id, nullptr);
}

ScheduledTask* ScheduledTask::FromJson(TaskList& list, QWidget* parent, json record) {
  try {
    const TaskId task_id = list.FromJson(list.Model().Count(), record);
    return new ScheduledTask(list, task_id, parent);
  } catch (const std::exception& e) {
    PrintLine({"Cannot read task record: ", Outside(e.what())});
    return nullptr;
  }
}

QWidget* ScheduledTask::EnsureForm() {
  if (!ui) BuildForm();
  return this;
}

void ScheduledTask::BuildForm() {
  const TaskRecord& record = Record();
  const QScopedValueRollback<bool> showing(showing_record, true);
  // setupUi gives the widget the form's designed size, which is for a form
  // of its own: a page keeps the place its tab widget gave it.
  const QRect placed = geometry();
  ui = std::make_unique<Ui::ScheduledTask>();
  ui->setupUi(this);
  if (parentWidget()) setGeometry(placed);
  docslink::ShowHelpLink(ui->label);
  readable::KeepHelpLinkReadable(ui->label, docslink::HelpUrl());
  // The sub-action box has no caption drawn; assistive technology reads a
  // combo box's label from the label tied to it, and this one says what it
  // lists (set with the action).
  sub_action_caption = new QLabel(this);
  sub_action_caption->setObjectName(QStringLiteral("label_sub_action"));
  sub_action_caption->setBuddy(ui->sub_action);
  sub_action_caption->hide();
  // The task file holds expressions of any length; the field's default limit
  // of 32767 characters would cut a longer one silently, and save it cut.
  ui->cron_line->setMaxLength(std::numeric_limits<int>::max());
  ui->cron_line->setText(QString::fromStdString(record.expression));
  // A screen reader reads a combo box by its label alone; its description
  // follows its value, so that both are heard.
  for (QComboBox* box : {ui->cron_presets, ui->action, ui->sub_action})
    connect(box, &QComboBox::currentTextChanged, this, [this, box] { DescribeValue(box); });
  ui->cron_presets->addItem(QStringLiteral("Choose a preset..."));
  for (const auto& preset : AllPresets()) ui->cron_presets->addItem(QString::fromStdString(preset.first));
  ui->action->addItems(
      {QStringLiteral("Load profile"), QStringLiteral("Lights Off"), QStringLiteral("Effects plugin action")});
  ui->action->setCurrentIndex(record.action);
  const std::vector<SubActionChoice> listed = FillSubActions(record.action);
  SelectSubAction(QString::fromStdString(record.sub_action));
  if (record.sub_action.empty()) ui->sub_action->setCurrentIndex(-1);
  // The list of now may name another host action of that title, or one
  // published since the record was read.
  tasks.FindSubActionAgain(id, listed);
  // A new task shows the presets prompt although its expression is a
  // preset's; any other expression shows its preset and its validity.
  if (record.expression != TaskRecord::kDefaultExpression) {
    ShowValidity(!triggers::Diagnose(record.expression));
    ShowMatchingPreset(record.expression);
  }
  // As a stop left it; a countdown that came meanwhile waits for the show.
  if (record.countdown && record.countdown->empty()) ui->next_run->setText(QString());
  explainer = new ExpressionExplainer(this, ui->gridLayout, kExplainerFirstRow, ui->cron_line, tasks.Model(), id,
                                      tasks.Clocks());

  // Connected once the form shows the record: filling it is not an edit.
  connect(ui->cron_line, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (showing_record) return;
    Guarded("Taking the expression", [this, &text] { tasks.SetExpression(id, text.toStdString()); });
  });
  connect(ui->sub_action, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
    if (showing_record) return;
    Guarded("Taking the sub-action", [this] {
      tasks.SetSubAction(id, ui->sub_action->currentText().toStdString(),
                         ui->sub_action->currentData(Qt::UserRole).toString().toStdString());
    });
  });
}

void ScheduledTask::RecordChanged(TaskRecord::Fields fields) {
  if (ui) Guarded("Showing the task", [this, fields] { ShowRecord(fields); });
  // Read before the first signal: a listener may take the task out, or
  // destroy this form, before the last.
  const std::string name = (fields & TaskRecord::kName) ? Record().name : std::string();
  const bool running = Record().running;
  const QPointer<ScheduledTask> self(this);
  if (fields & TaskRecord::kName) emit Renamed(name);
  if (self && (fields & TaskRecord::kEdits)) emit Edited();
  if (self && (fields & TaskRecord::kRunning)) emit TaskState(running);
  if (self && (fields & TaskRecord::kNextRun)) emit NextRunChanged();
  if (self && (fields & TaskRecord::kLastRun)) emit LastRunChanged();
}

void ScheduledTask::ShowRecord(TaskRecord::Fields fields) {
  const TaskRecord& record = Record();
  {
    const QScopedValueRollback<bool> showing(showing_record, true);
    if (fields & TaskRecord::kExpression) {
      const QString text = QString::fromStdString(record.expression);
      if (ui->cron_line->text() != text) ui->cron_line->setText(text);
    }
    if (fields & TaskRecord::kAction) {
      if (ui->action->currentIndex() != record.action) ui->action->setCurrentIndex(record.action);
      FillSubActions(record.action);
    }
    if (fields & (TaskRecord::kAction | TaskRecord::kSubAction)) {
      SelectSubAction(QString::fromStdString(record.sub_action), QString::fromStdString(record.effects_action));
      if (record.sub_action.empty()) ui->sub_action->setCurrentIndex(-1);
      ShowSubActionAvailability();
    }
  }
  if (fields & TaskRecord::kExpression) FollowExpression();
  if (fields & TaskRecord::kCountdown) ShowCountdown();
  explainer->RecordChanged(fields);
}

void ScheduledTask::ShowCountdown() {
  const std::optional<std::string>& countdown = Record().countdown;
  if (!countdown) return;
  // A label's new text is an accessible event; a form nobody sees sends none
  // each second, and shows the latest text when it is shown. A stop clears
  // it at once.
  if (!countdown->empty() && !isVisible()) return;
  QString text = QString::fromStdString(*countdown);
  // Days of hours and minutes say little of when: a run a day or more away
  // has its date and time beside the countdown, on the form's clock.
  const TaskRecord& record = Record();
  if (!countdown->empty() && record.running && record.next_run != cronkit::SysTime{}) {
    const cronkit::SysTime now = tasks.Clocks().system_now();
    if (cronkit::saturating_difference(record.next_run, now) >= kDay) {
      const cronkit::LocalClock zone(tasks.Clocks());
      text += QStringLiteral(" (%1)").arg(QString::fromStdString(
          runtimes::Format(record.next_run, now, zone, TimeUtils::HourClockOf(locale()))));
    }
  }
  if (ui->next_run->text() != text) ui->next_run->setText(text);
}

void ScheduledTask::Start() { Runner().Start(); }

void ScheduledTask::Stop() { Runner().Stop(); }

bool ScheduledTask::IsRunning() const { return Runner().IsRunning(); }

void ScheduledTask::ReloadCron() { Runner().ReloadCron(); }

void ScheduledTask::RecalculateNextRun() { Runner().RecalculateNextRun(); }

void ScheduledTask::TaskFunction() { Runner().TaskFunction(); }

std::string ScheduledTask::GetName() const { return Record().name; }

void ScheduledTask::Rename(std::string new_name) { tasks.Rename(id, std::move(new_name)); }

std::int64_t ScheduledTask::GetNextRun() const { return Record().next_run.time_since_epoch().count(); }

void ScheduledTask::ReloadSubActions() { tasks.SetAction(id, Record().action); }

cronkit::SysTime ScheduledTask::GetLastRun() const { return Record().last_run; }

std::optional<std::string> ScheduledTask::GetLastRunFailure() const { return Record().last_run_failure; }

json ScheduledTask::ToJson() const { return tasks.ToJson(id); }

std::vector<SubActionChoice> ScheduledTask::FillSubActions(int action) {
  ui->sub_action->clear();
  std::vector<SubActionChoice> listed = tasks.Actions().Choices(action);
  for (const SubActionChoice& choice : listed)
    ui->sub_action->addItem(choice.title, choice.object_name.isEmpty() ? QVariant() : QVariant(choice.object_name));
  return listed;
}

void ScheduledTask::setVisible(bool visible) {
  // Before Qt shows it: the form's widgets are shown with it, and the
  // explainer sees the show.
  if (visible && !ui) Guarded("Building the task form", [this] { BuildForm(); });
  QWidget::setVisible(visible);
}

void ScheduledTask::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown along with its window, without a show of its own: the explainer
  // missed the show the form was made in.
  if (!ui) Guarded("Building the task form", [this] {
      BuildForm();
      explainer->FormShown();
    });
  if (ui) ShowCountdown();
}

void ScheduledTask::on_reload_sub_actions_clicked() {
  // A fresh list, but the choice stays: the next run must do what it did.
  Guarded("Reloading the sub-actions", [this] { tasks.ReloadSubActions(id); });
}

void ScheduledTask::SelectSubAction(const QString& text, const QString& object_name) {
  // Of two effects actions with one title, the one the record names.
  int index = -1;
  if (!object_name.isEmpty())
    for (int i = 0; i < ui->sub_action->count() && index < 0; ++i)
      if (ui->sub_action->itemText(i) == text && ui->sub_action->itemData(i, Qt::UserRole).toString() == object_name)
        index = i;
  if (index < 0) index = ui->sub_action->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) {
    ui->sub_action->setCurrentIndex(index);
    return;
  }
  // Nothing chosen is nothing to keep.
  if (text.isEmpty()) return;
  // Kept under its own text, as the record keeps it; no item data, so an
  // effects run triggers nothing.
  ui->sub_action->addItem(style()->standardIcon(QStyle::SP_MessageBoxWarning), text);
  const int kept = ui->sub_action->count() - 1;
  ui->sub_action->setItemData(kept, true, kUnavailableRole);
  ui->sub_action->setItemData(kept, QStringLiteral("Not available in the host now"), Qt::ToolTipRole);
  ui->sub_action->setCurrentIndex(kept);
  ShowSubActionAvailability();
}

void ScheduledTask::ShowSubActionAvailability() {
  const bool unavailable = ui->sub_action->currentData(kUnavailableRole).toBool();
  ui->sub_action->setToolTip(unavailable ? plaintooltip::Of(QStringLiteral("\u201C%1\u201D is not available in the host now")
                                                                .arg(ui->sub_action->currentText()))
                                         : QString());
  DescribeValue(ui->sub_action);
}

void ScheduledTask::DescribeValue(QComboBox* box) {
  QString value = box->currentText();
  if (box == ui->sub_action && box->currentData(kUnavailableRole).toBool())
    value += QStringLiteral(", not available in the host now");
  if (box->accessibleDescription() != value) box->setAccessibleDescription(value);
}

void ScheduledTask::on_cron_line_editingFinished() {
  Guarded("Applying the expression", [this] { Runner().ApplyExpression(); });
}

void ScheduledTask::on_action_currentIndexChanged(int index) {
  Guarded("Changing the action", [this, index] {
    const bool visible = TaskRecord::HasSubAction(index);
    ui->sub_action->setVisible(visible);
    ui->reload_sub_actions->setVisible(visible);
    // Named by what they list and reload; the box has no caption of its own.
    const bool effects = index == TaskRecord::kEffectsAction;
    const QString listed = effects ? QStringLiteral("Effect") : QStringLiteral("Profile");
    ui->sub_action->setAccessibleName(listed);
    sub_action_caption->setText(listed);
    ui->reload_sub_actions->setAccessibleName(effects ? QStringLiteral("Reload effects")
                                                      : QStringLiteral("Reload profiles"));
    ui->reload_sub_actions->setToolTip(effects ? QStringLiteral("Reload effect list")
                                               : QStringLiteral("Reload profile list"));
    // The user's choice; the form lists the new action's sub-actions when
    // the record has taken it.
    if (!showing_record) tasks.SetAction(id, index);
  });
}

void ScheduledTask::FollowExpression() {
  Guarded("Checking the expression", [this] {
    const std::string& expression = Record().expression;
    ShowValidity(!triggers::Diagnose(expression));
    ShowMatchingPreset(expression);
  });
}

void ScheduledTask::ShowValidity(bool valid) {
  const QString style = valid ? QString() : QString::fromLatin1(kInvalidExpressionStyle);
  // A style sheet set, even the same one again, restyles the field.
  if (ui->cron_line->styleSheet() != style) ui->cron_line->setStyleSheet(style);
}

void ScheduledTask::ShowMatchingPreset(const std::string& expression) {
  int index = 0;
  for (const auto& preset : AllPresets()) {
    if (preset.second != expression) continue;
    // -1 while the form is made and has not listed the presets yet.
    index = std::max(0, ui->cron_presets->findText(QString::fromStdString(preset.first),
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive));
    break;
  }
  if (ui->cron_presets->currentIndex() == index) return;
  const QScopedValueRollback<bool> showing(showing_preset, true);
  ui->cron_presets->setCurrentIndex(index);
}

void ScheduledTask::on_cron_presets_currentIndexChanged(int index) {
  if (showing_preset || showing_record) return;
  if (index == 0) {
    // The prompt is no preset: the list goes back to what the text is.
    Guarded("Showing the preset", [this] { ShowMatchingPreset(Record().expression); });
    return;
  }
  Guarded("Applying a preset", [this] {
    const std::optional<std::string> preset = PresetText(ui->cron_presets->currentText().toStdString());
    if (!preset) return;
    // Typed into the field as the user would: the record takes it from there.
    ui->cron_line->setText(QString::fromStdString(*preset));
    ReloadCron();
  });
}

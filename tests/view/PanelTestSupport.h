// What the scheduler panel's tests on the recording host share: the way to its
// tabs, headers and menu, the saved list, and PanelTest, the fixture their
// test classes derive from. The fixture owns one fake host per test function
// and installs the view's seams (no restore or save delay) for the whole test
// case. A test that pins the present hands the view a
// cronkit_test::ManualClocks. User-interface thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "ScheduledTask.h"
#include "SchedulerMainView.h"
#include "ScopedHost.h"
#include "TabHeader.h"
#include "ViewTestAccess.h"
#include "cronkit/clocks.h"

namespace paneltest {

// Fully buffered from the start, so a captured line is in the file only when
// the code under test flushed it (set before any output, as setvbuf needs).
inline const bool kStdoutFullyBuffered = [] { return std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ) == 0; }();

inline constexpr int kRestoreDeadlineMs = 15000;
inline const QString kRunningGlyph = QString(QChar(0xE0F0));
inline const QString kStoppedGlyph = QString(QChar(0xE0F1));

// The process's present, in µs since the epoch, UTC.
inline std::int64_t RealNowUs() { return cronkit::Clocks::system().system_now().time_since_epoch().count(); }

inline QTabWidget* Tabs(SchedulerMainView& view) { return view.findChild<QTabWidget*>("tabs"); }

inline ScheduledTask* TaskAt(SchedulerMainView& view, int tab) {
  return qobject_cast<ScheduledTask*>(Tabs(view)->widget(tab));
}

inline TabHeader* HeaderAt(SchedulerMainView& view, int tab) {
  return qobject_cast<TabHeader*>(Tabs(view)->tabBar()->tabButton(tab, QTabBar::RightSide));
}

// The menu of the "Schedule" button on the first tab.
inline QMenu* ScheduleMenu(SchedulerMainView& view) {
  auto* button = qobject_cast<QPushButton*>(Tabs(view)->tabBar()->tabButton(0, QTabBar::RightSide));
  return button ? button->menu() : nullptr;
}

inline QAction* MenuAction(SchedulerMainView& view, const QString& text) {
  QMenu* menu = ScheduleMenu(view);
  if (!menu) return nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

inline std::uint64_t SavesWritten(const SchedulerMainView& view) {
  return SchedulerMainViewTestAccess::SavesWritten(view);
}

// The tasks' names, tab by tab.
inline QStringList TaskNames(SchedulerMainView& view) {
  QStringList names;
  for (int tab = 1; tab < Tabs(view)->count(); ++tab)
    names << QString::fromStdString(TaskAt(view, tab)->GetName());
  return names;
}

// A fresh host with the profiles "Evening" and "Night" for each test
// function, and no delays but those a test sets itself.
class PanelTest : public QObject {
  Q_OBJECT

 protected:
  std::unique_ptr<fake::ScopedHost> host;
  // The seams as they were before the test case.
  SchedulerMainViewTestAccess::Seams real_seams{};

  // The saved list; null while there is no file or it does not parse.
  nlohmann::json Saved() const {
    return nlohmann::json::parse(host->ReadSettings().toStdString(), nullptr, /*allow_exceptions=*/false);
  }
  QStringList SavedNames() const {
    QStringList names;
    const nlohmann::json saved = Saved();
    if (!saved.is_array()) return {"<no list>"};
    for (const auto& record : saved) names << QString::fromStdString(record.value("name", "<no name>"));
    return names;
  }

 private slots:
  void initTestCase() {
    // No test waits for the real delays but the one that checks them.
    real_seams = SchedulerMainViewTestAccess::Swap({0, 0});
  }
  void cleanupTestCase() { SchedulerMainViewTestAccess::Swap(real_seams); }

  void init() {
    QVERIFY(kStdoutFullyBuffered);
    host = std::make_unique<fake::ScopedHost>();
    QVERIFY(host->IsValid());
    host->SetProfiles({"Evening", "Night"});
  }

  void cleanup() { host.reset(); }
};

}  // namespace paneltest

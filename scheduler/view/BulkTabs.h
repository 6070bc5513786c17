// Adds many pages, each with a widget as its tab's right-side button, to a tab
// widget in time linear in their number. Qt lays out every tab of a tab bar for
// each tab inserted and each button set, so n tabs one by one cost n^2 tab
// layouts: 10,000 restored tasks took minutes. Only the fast way (Fast()) is
// linear: with any other Qt, each button set through Qt's public functions
// still lays out every tab that has one, if at a third of the cost (no close
// button made and laid out for each tab, no style sheet asked). Either way
// the events posted meanwhile are handled now and then, as the event loop
// would handle them. The pages and buttons go to the tab widget and its tab
// bar (Qt parent-child) as QTabWidget::insertTab and QTabBar::setTabButton
// would give them, stacked as they stack them. User-interface thread only.
#pragma once

#include <QString>
#include <vector>

class QStackedWidget;
class QTabWidget;
class QWidget;

class BulkTabs {
 public:
  // Holds the tab widget's layout and painting until the object goes.
  explicit BulkTabs(QTabWidget* tabs);
  ~BulkTabs();
  BulkTabs(const BulkTabs&) = delete;
  BulkTabs& operator=(const BulkTabs&) = delete;

  // The widget that holds the pages: a page made as its child from the start
  // is not moved there by Add, which would restyle every widget on it.
  QWidget* Pages() const;
  // Appends a page with an empty tab title and `button` as its right-side
  // button; returns the tab's index.
  int Add(QWidget* page, QWidget* button);

  // False when this Qt is not the one the fast way was built for (its version
  // and build), or when LUMORA_BULKTABS=off; Add then takes Qt's own, slower
  // way, with the same result.
  static bool Fast();

 private:
  void HandlePostedEvents();

  QTabWidget* tabs_;
  bool bar_was_hidden_;
  bool hid_tabs_ = false;
  bool closable_;
  bool added_ = false;
  int added_this_round_ = 0;
  int last_ = -1;
  QWidget* last_button_ = nullptr;
  // The fast way: the tab widget's own stack of pages, which Add fills.
  QStackedWidget* stack_ = nullptr;
  // Qt's own way: the tabs added out of sight, shown at the end.
  std::vector<int> kept_out_;
  bool close_again_ = false;  // close buttons turned off meanwhile
  QString style_sheet_;       // the tab bar's, taken off meanwhile
};

#include "DocsLink.h"

#include <dlfcn.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QUrl>
#include <QWidget>

#include "BuildInfo.h"

namespace docslink {

namespace {

// The folder of the file this code was loaded from: the plugin library when
// the host loaded it, or the executable it is linked into.
QString ModuleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ModuleDirectory), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0')
    return QString();
  return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

bool IsPage(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QString FileUrl(const QString& path) {
  return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toString(QUrl::FullyEncoded);
}

void OpenHelp() { QDesktopServices::openUrl(QUrl(HelpUrl())); }

// Set on a help link's label, for the factory below.
const char kHelpLinkProperty[] = "lumora_help_link";

// What a help link shows.
const QString kLinkText = QStringLiteral("help");

// The next widget Tab (or, not `forward`, Shift+Tab) reaches from `from` in
// its window, as Qt chooses it; null when there is none but `from`.
QWidget* TabStopAfter(QWidget* from, bool forward) {
  QWidget* window = from->window();
  for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
       w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
        w->isVisibleTo(window) && w->window() == window)
      return w;
  }
  return nullptr;
}

// Enter, Return and Space on the focused label open the page, whether or
// not the label's own keyboard handling has the link selected. Tab and
// Shift+Tab go on to the next control: the label's own handling steps from
// link to link first, and kept Shift+Tab on its one link.
class KeysOpenHelp : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Events still come while the label is being destroyed, when it is no
    // QLabel any more.
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label) return false;
    if (event->type() == QEvent::FocusIn) {
      // Reached with Tab or Shift+Tab, the link is highlighted at once, as
      // the focus must show.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) label->setSelection(0, kLinkText.size());
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      const bool back =
          key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
      if (back || key->key() == Qt::Key_Tab) {
        if (QWidget* next = TabStopAfter(label, !back))
          next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
      }
    }
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space) return false;
    OpenHelp();
    return true;
  }
};

// A label shows a link as static text to assistive technology; this one is
// a link that can be pressed.
class HelpLinkInterface : public QAccessibleWidget {
 public:
  explicit HelpLinkInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return kLinkText;
    if (t == QAccessible::Description) return QStringLiteral("Opens the guide to cron expressions");
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.linked = true;
    return s;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action == pressAction())
      OpenHelp();
    else
      QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* HelpLinkFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("QLabel") || !object || !object->property(kHelpLinkProperty).toBool())
    return nullptr;
  return new HelpLinkInterface(static_cast<QLabel*>(object));
}

}  // namespace

QString Choose(const Candidates& candidates) {
  const QUrl configured(candidates.configured);
  if (!configured.scheme().isEmpty() && !configured.isLocalFile()) return candidates.configured;
  if (!candidates.module_dir.isEmpty()) {
    const QDir module(candidates.module_dir);
    for (const QString& relative : candidates.relative_pages) {
      const QString page = module.filePath(relative);
      if (IsPage(page)) return FileUrl(page);
    }
  }
  if (IsPage(candidates.installed_page)) return FileUrl(candidates.installed_page);
  return candidates.configured;
}

Candidates ForThisLibrary() {
  return {QString::fromUtf8(BuildInfo::kDocsUrl), ModuleDirectory(),
          {QString::fromUtf8(BuildInfo::kDocsPageFromInstalledPlugin),
           QString::fromUtf8(BuildInfo::kDocsPageFromBuiltPlugin)},
          QString::fromUtf8(BuildInfo::kInstalledDocsPage)};
}

QString Anchor(const QString& url, const QColor& colour) {
  if (!colour.isValid()) return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), kLinkText);
  return QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
      .arg(url.toHtmlEscaped(), colour.name(QColor::HexRgb), kLinkText);
}

QString HelpUrl() {
  // Worked out once, as HelpAnchor explains.
  static const QString url = Choose(ForThisLibrary());
  return url;
}

QString HelpAnchor() {
  // Every task's form shows it, and a restore makes thousands of forms: the
  // library and the page do not move while the process runs, so the files
  // are looked at once. User-interface thread, as every form.
  static const QString anchor = Anchor(HelpUrl());
  return anchor;
}

void ShowHelpLink(QLabel* label) {
  // Removed again when the library's static data goes: a host that unloads
  // the plugin must not call code that is gone.
  struct Installed {
    Installed() { QAccessible::installFactory(&HelpLinkFactory); }
    ~Installed() { QAccessible::removeFactory(&HelpLinkFactory); }
  };
  static const Installed installed;
  label->setProperty(kHelpLinkProperty, true);
  // Qt makes a label's interface as soon as its text is set, a static
  // text's; it is replaced by the link's at the next query.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
  if (made && !dynamic_cast<HelpLinkInterface*>(made))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  label->setText(HelpAnchor());
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Reached by Tab only: a click on the link opens it without taking the focus.
  label->setFocusPolicy(Qt::TabFocus);
  label->installEventFilter(new KeysOpenHelp(label));
}

}  // namespace docslink

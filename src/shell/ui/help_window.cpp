/*
 * Non-modal help dialog with a search field and result list on the left and a QTextBrowser on the
 * right, in a splitter. Open loads a help file only when it differs from the current one: it reads
 * the raw HTML into a HelpIndex through ReadHelpIndex and points the browser at the file. Search
 * fills the list with the sections SearchHelp returns for the typed key, each item carrying its
 * anchor in UserRole data. Choosing an item scrolls the browser to that anchor. Open also switches
 * the window's modality so it can take input above another modal dialog.
 */
#include "shell/ui/help_window.hpp"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "common/ui/qt_text.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

HelpWindow::HelpWindow(const TextService& texts, QWidget* parent) : QDialog(parent) {
  setObjectName("HelpWindow");
  setWindowTitle(FromCore(texts.Translate("Help")));
  setModal(false);
  auto* splitter = new QSplitter(this);
  auto* side = new QWidget(splitter);
  auto* side_column = new QVBoxLayout(side);
  side_column->setContentsMargins(0, 0, 0, 0);
  // The & mnemonic together with setBuddy below makes Alt plus the marked letter move focus to the
  // search field.
  auto* label = new QLabel(FromCore(texts.Translate("&Search for:")), side);
  search_ = new QLineEdit(side);
  search_->setObjectName("HelpSearch");
  search_->setClearButtonEnabled(true);
  label->setBuddy(search_);
  results_ = new QListWidget(side);
  results_->setObjectName("HelpResults");
  side_column->addWidget(label);
  side_column->addWidget(search_);
  side_column->addWidget(results_, 1);
  browser_ = new QTextBrowser(splitter);
  browser_->setObjectName("HelpBrowser");
  browser_->setOpenExternalLinks(true);
  splitter->addWidget(side);
  splitter->addWidget(browser_);
  // Index 1 is the browser, so it gets the extra width when the window grows; 190 and 560 are the
  // initial pixel widths.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({190, 560});
  auto* column = new QVBoxLayout(this);
  column->addWidget(splitter);
  resize(780, 560);

  // Every keystroke reruns the search over the current file's index.
  connect(search_, &QLineEdit::textChanged, this, &HelpWindow::Search);
  // Enter selects the first result, which scrolls the browser to it through currentItemChanged.
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    if (results_->count() > 0) results_->setCurrentRow(0);
  });
  // The item is null when the list is cleared, as at the start of each search.
  connect(results_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item != nullptr) browser_->scrollToAnchor(item->data(Qt::UserRole).toString());
  });
}

void HelpWindow::Open(const QString& file, const QString& anchor, bool search) {
  // Opening the file already shown only scrolls and refocuses. A file that cannot be opened yields
  // an empty byte array, which is still passed to ReadHelpIndex and to the browser.
  if (file != file_) {
    file_ = file;
    QFile in(file);
    const QByteArray html = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    index_ =
        ReadHelpIndex(std::string_view(html.constData(), static_cast<std::size_t>(html.size())));
    browser_->setSource(QUrl::fromLocalFile(file));
    // Reruns the current key so the result list refers to the new file's anchors and not the old
    // one's.
    Search(search_->text());
  }
  // An empty anchor scrolls to the anchor named "contents".
  if (anchor.isEmpty())
    browser_->scrollToAnchor("contents");
  else
    browser_->scrollToAnchor(anchor);
  // Asked for from a dialog that holds the program modal, the help must
  // take input above it.
  const QWidget* modal = QApplication::activeModalWidget();
  // Opened from a modal dialog, the window becomes application-modal; opened from the main window,
  // with no modal widget active, it stays non-modal. Checking against `this` ignores the case
  // where this window itself is the active modal one.
  const Qt::WindowModality wanted =
      modal != nullptr && modal != this ? Qt::ApplicationModal : Qt::NonModal;
  if (windowModality() != wanted) {
    // Qt does not apply a modality change to a visible window, so the window is hidden first and
    // shown again below.
    hide();
    setWindowModality(wanted);
  }
  show();
  // Brings the window to the front even when it was already open behind other windows.
  raise();
  activateWindow();
  if (search) {
    search_->setFocus();
    search_->selectAll();
  }
}

void HelpWindow::Search(const QString& key) {
  // Deletes the previous items before the new results are added.
  results_->clear();
  for (const HelpSection& s : SearchHelp(index_, ToCore(key))) {
    auto* item = new QListWidgetItem(FromCore(s.title), results_);
    item->setData(Qt::UserRole, FromCore(s.anchor));
  }
}

}  // namespace ks::ui

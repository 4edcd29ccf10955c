/*
 * Builds the about dialog from an AboutInfo and a TextService: a header row with the logo and an
 * HTML title block (title, version, build date), the maker text, a licence notice naming the
 * running Qt version, and an OK / About Qt button row. Every fixed caption goes through the
 * TextService, so the dialog appears in the program's current language. The dialog keeps no state
 * of its own once the constructor has laid it out.
 */
#include "shell/ui/about_box.hpp"

#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include "common/ui/qt_text.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

AboutBox::AboutBox(const AboutInfo& about, const TextService& texts, QWidget* parent)
    : QDialog(parent) {
  setObjectName("AboutBox");
  // Translates an English key and converts it to a QString. It captures `texts` by reference, so
  // it is only used inside this constructor.
  auto tr = [&](const char* s) { return FromCore(texts.Translate(s)); };
  setWindowTitle(tr("About"));
  auto* column = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* logo = new QLabel(this);
  logo->setObjectName("AboutLogo");
  // The picture carries its 4-byte check value after the image data, which
  // the image readers ignore.
  if (QPixmap picture; !about.logo.empty() && picture.load(FromCore(about.logo)))
    logo->setPixmap(picture);
  else
    logo->hide();
  head->addWidget(logo, 0, Qt::AlignTop);
  auto* title = new QLabel(this);
  title->setObjectName("AboutTitle");
  title->setWordWrap(true);
  // The title is rich text because of the <b> and <br> tags, so the values taken from AboutInfo
  // are HTML-escaped. The translated words around them are inserted as they are.
  title->setText("<b>" + FromCore(about.title).toHtmlEscaped() + "</b><br>" + tr("Version") + " " +
                 FromCore(about.version).toHtmlEscaped() + "<br>" + tr("Built on") + " " +
                 FromCore(about.build_date).toHtmlEscaped());
  // With stretch 1 the title takes all spare width. The logo keeps its picture's size, aligned to
  // the top; when it is hidden, the title fills the row.
  head->addWidget(title, 1);
  column->addLayout(head);

  QString maker = FromCore(about.maker);
  // The maker text may use CR LF line ends; reducing them to LF gives one line break per line in
  // the plain-text label.
  maker.replace("\r\n", "\n");
  auto* maker_label = new QLabel(maker, this);
  maker_label->setObjectName("AboutMaker");
  // Selectable, so the user can copy the manufacturer details.
  maker_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(maker_label);

  auto* licences = new QLabel(this);
  licences->setObjectName("AboutLicences");
  licences->setWordWrap(true);
  // The translated notice keeps a %s placeholder, which is replaced with qVersion(), the version
  // string of the Qt library loaded at run time.
  licences->setText(
      FromCore(texts.Translate("This program uses the Qt toolkit, version %s, under the GNU "
                               "Lesser General Public License version 3 (LGPL-3.0). Qt is "
                               "copyright The Qt Company Ltd. and other contributors; its source "
                               "code is available from qt.io and from your distribution."))
          .replace("%s", qVersion()));
  column->addWidget(licences);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // HelpRole places this button apart from OK. Clicking it opens Qt's standard about box, parented
  // to this dialog.
  QPushButton* about_qt = buttons->addButton(tr("About &Qt"), QDialogButtonBox::HelpRole);
  about_qt->setObjectName("AboutQtButton");
  connect(about_qt, &QPushButton::clicked, this, [this] { QMessageBox::aboutQt(this); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  column->addWidget(buttons);
  // Keeps the word-wrapped title and licence text from folding into a tall, narrow column.
  setMinimumWidth(420);
}

}  // namespace ks::ui

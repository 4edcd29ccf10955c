/*
 * Builds and runs the modal "General options" dialog. The constructor builds six tab pages. Run
 * calls Load, which copies a GeneralOptionsModel's fields into the widgets, then blocks in exec.
 * Showing the dialog starts a short timer, and FillLists then has the model search for language
 * and help files. OK goes through accept, which writes the widgets back with Store and asks the
 * model to check them; a refusal keeps the dialog open on the named field. model_ is set only
 * while Run is active, and lists_filled_ decides whether list rows stand for the model's choices.
 */
#include "settings/ui/general_options_dialog.hpp"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/qt_text.hpp"
#include "texts/ui/qt_translate.hpp"

namespace ks::ui {
namespace {

// A group of radio buttons numbered from 0 in the order given.
QButtonGroup* RadioGroup(QGroupBox* box, const TextService& texts,
                         std::initializer_list<std::pair<const char*, const char*>> items) {
  // Reuses the box's vertical layout when it already has one; otherwise a new one is set on the
  // box. ValueRow later appends to this same column.
  auto* col = qobject_cast<QVBoxLayout*>(box->layout());
  if (col == nullptr) col = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  int id = 0;
  for (const auto& [name, caption] : items) {
    auto* b = new QRadioButton(Tr(texts, caption), box);
    if (name != nullptr) b->setObjectName(name);
    // Ids run 0..n-1 in the order given, and Load and Store map option values through them. For
    // example, erase_ has Yes = 0 and No = 1.
    group->addButton(b, id++);
    col->addWidget(b);
  }
  return group;
}

QGroupBox* Group(const TextService& texts, const char* name, const char* caption, QWidget* parent) {
  auto* box = new QGroupBox(Tr(texts, caption), parent);
  box->setObjectName(name);
  return box;
}

void Check(QButtonGroup* group, int id) {
  // QButtonGroup::button gives null for an unknown id, so an out-of-range stored value checks
  // nothing and leaves the previous choice.
  if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}

HexEdit* ValueEdit(const char* name, int digits, std::int64_t max, QWidget* parent) {
  auto* e = new HexEdit(parent);
  e->setObjectName(name);
  e->SetMaxDigits(digits);
  e->SetLimits(0, max);
  // Wide enough for its digits, not for a line of text.
  e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QString(digits + 2, QChar('0'))) + 16);
  return e;
}

// "Value:" edit "h" after the Yes/No buttons of a group.
void ValueRow(QGroupBox* box, const TextService& texts, HexEdit* edit) {
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(Tr(texts, "Value:"), box);
  label->setBuddy(edit);
  row->addWidget(label);
  row->addWidget(edit);
  row->addWidget(new QLabel("h", box));
  row->addStretch();
  // Relies on RadioGroup having given the box a vertical layout, so it must be called after it;
  // otherwise the cast yields null.
  qobject_cast<QVBoxLayout*>(box->layout())->addLayout(row);
}

QWidget* Page(QTabWidget* pages, const TextService& texts, const char* caption) {
  auto* page = new QWidget(pages);
  // Every page gets a vertical layout, which is what lets the builders cast page->layout() to
  // QVBoxLayout.
  new QVBoxLayout(page);
  pages->addTab(page, Tr(texts, caption));
  return page;
}

QLabel* ContactValue(QWidget* parent) {
  auto* l = new QLabel(parent);
  // Lets the text be selected and its links clicked.
  l->setTextInteractionFlags(Qt::TextBrowserInteraction);
  l->setWordWrap(true);
  return l;
}

}  // namespace

GeneralOptionsDialog::GeneralOptionsDialog(const TextService& texts,
                                           std::span<const OptionCheck> checks, QWidget* parent)
    : QDialog(parent), texts_(texts), checks_(checks) {
  setObjectName("formGenOpt");
  setWindowTitle(Tr(texts, "General options"));
  auto* col = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("tabelNot");
  pages_->setUsesScrollButtons(false);  // every page's caption shown in full
  col->addWidget(pages_);

  // Tabs are added in this order, so tab indices such as kPageFileOptions and refusal.page depend
  // on it.
  BuildFilePage();
  BuildHexPage();
  BuildLanguagePage();
  BuildSoundPage();
  BuildOtherPage();
  BuildSavePage();

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(Tr(texts, "OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName("btnOK");
  ok_->setDefault(true);
  QPushButton* cancel = buttons->addButton(Tr(texts, "Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  QPushButton* help = buttons->addButton(Tr(texts, "&Help"), QDialogButtonBox::HelpRole);
  help->setObjectName("btnHelp");
  col->addWidget(buttons);
  // OK goes to the overridden accept so that Store and the model's check run. Cancel goes straight
  // to QDialog::reject and leaves the model's fields as they were.
  connect(buttons, &QDialogButtonBox::accepted, this, &GeneralOptionsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    // context_ is set by Load, and an empty help function makes the button do nothing.
    if (context_.help) context_.help();
  });
}

void GeneralOptionsDialog::BuildFilePage() {
  const TextService& texts = texts_;
  QWidget* file = Page(pages_, texts, "File options");
  QGroupBox* masks = Group(texts, "grpMasks", "File format masks", file);
  auto* grid = new QGridLayout(masks);
  for (int i = 0; i < kMaskFieldCount; ++i) {
    const MaskFieldInfo& info = MaskFields()[static_cast<std::size_t>(i)];
    auto* edit = new QLineEdit(masks);
    edit->setObjectName(info.name);
    edit->setMaxLength(static_cast<int>(kMaskMax));
    auto* label = new QLabel(Tr(texts, info.label), masks);
    label->setBuddy(edit);
    // Five rows per column pair: i = 7 gives row 2, with the label in column 2 and the edit in
    // column 3.
    const int row = i % 5, column = (i / 5) * 2;
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row, column + 1);
    // masks_ is indexed like MaskFields, so Load and Store match fields by index.
    masks_[static_cast<std::size_t>(i)] = edit;
  }
  file->layout()->addWidget(masks);
  auto* radios = new QHBoxLayout;
  QGroupBox* format = Group(texts, "radiogroupLoadFF", "Load file format", file);
  // Ids: 0 automatic, 1 manual select.
  load_format_ = RadioGroup(format, texts, {{nullptr, "Automatic"}, {nullptr, "Manual select"}});
  QGroupBox* reload = Group(texts, "radiogroupReloadFile",
                            "When current file is modified by another process", file);
  // Ids 0 prompt, 1 auto-reload, 2 ignore, the same codes as kReloadType.
  reload_ = RadioGroup(reload, texts,
                       {{nullptr, "Prompt"}, {nullptr, "Auto-reload"}, {nullptr, "Ignore"}});
  radios->addWidget(format);
  // Stretch factor 1 gives the reload box the remaining width.
  radios->addWidget(reload, 1);
  qobject_cast<QVBoxLayout*>(file->layout())->addLayout(radios);
  // The project extension: kept and checked, not shown (this program
  // opens no project files).
  QGroupBox* prj = Group(texts, "gboxPrjExt", "Project files default extension", file);
  auto* prj_row = new QHBoxLayout(prj);
  project_ext_ = new QLineEdit(prj);
  project_ext_->setObjectName(kProjectExtensionField);
  prj_row->addWidget(project_ext_);
  auto* tip = new QLabel(
      "(" + FromCore(FormatText(texts.Translate("Tip: long extensions can be used, e.g. %s"),
                                "*.TAMRIK-PRJ)")),
      prj);
  tip->setObjectName("lblPrjExtTip");
  tip->setWordWrap(true);
  prj_row->addWidget(tip, 1);
  auto* associate = new QPushButton(Tr(texts, "Associate"), prj);
  associate->setObjectName("btnAssociate");
  prj_row->addWidget(associate);
  file->layout()->addWidget(prj);
  prj->hide();
  qobject_cast<QVBoxLayout*>(file->layout())->addStretch();
}

void GeneralOptionsDialog::BuildHexPage() {
  const TextService& texts = texts_;
  QWidget* hex = Page(pages_, texts, "Hex file options");
  QGroupBox* erase = Group(texts, "lblEraseBefore", "Erase buffer before loading", hex);
  erase_ = RadioGroup(erase, texts, {{"rbEraseBeforeY", "Yes"}, {"rbEraseBeforeN", "No"}});
  erase_value_ = ValueEdit("EditEraseVal", 2, 0xFF, erase);
  ValueRow(erase, texts, erase_value_);
  QGroupBox* offset = Group(texts, "lblNegOffset", "Negative offset before loading", hex);
  offset_ = RadioGroup(offset, texts, {{"rbNegOffsetY", "Yes"}, {"rbNegOffsetN", "No"}});
  offset_value_ = ValueEdit("EditNegOffsetVal", 6, 0xFFFFFF, offset);
  ValueRow(offset, texts, offset_value_);
  QGroupBox* intel = Group(texts, "lblIntelHexLoad", "Intel hex loading", hex);
  // Here the standard mode is id 0 and interactive is id 1, the reverse of the Yes/No groups.
  interactive_ = RadioGroup(
      intel, texts,
      {{"rbInteractiveN", "Set standard mode"}, {"rbInteractiveY", "Set interactive mode"}});
  for (QWidget* w : {erase, offset, intel}) hex->layout()->addWidget(w);
  qobject_cast<QVBoxLayout*>(hex->layout())->addStretch();
}

void GeneralOptionsDialog::BuildLanguagePage() {
  const TextService& texts = texts_;
  QWidget* lang = Page(pages_, texts, "Language");
  auto* l = qobject_cast<QVBoxLayout*>(lang->layout());
  languages_ = new QListWidget(lang);
  languages_->setObjectName("ListRe");
  auto* lang_label = new QLabel(Tr(texts, "Selected language:"), lang);
  lang_label->setBuddy(languages_);
  helps_ = new QListWidget(lang);
  helps_->setObjectName("listHelp");
  auto* help_label = new QLabel(Tr(texts, "Selected help file:"), lang);
  help_label->setBuddy(helps_);
  for (QWidget* w : std::initializer_list<QWidget*>{lang_label, languages_, help_label, helps_})
    l->addWidget(w);
  l->addWidget(new QLabel(Tr(texts, "Author of the language support:"), lang));
  contact_ = new QFormLayout;
  address_ = ContactValue(lang);
  phone_ = ContactValue(lang);
  fax_ = ContactValue(lang);
  email_ = ContactValue(lang);
  email_->setObjectName("lblEmail");
  web_ = ContactValue(lang);
  web_->setObjectName("lblWeb");
  for (QLabel* link : {email_, web_}) link->setOpenExternalLinks(true);
  contact_->addRow(QString(), address_);
  contact_->addRow(Tr(texts, "tel:"), phone_);
  contact_->addRow(Tr(texts, "fax:"), fax_);
  contact_->addRow(Tr(texts, "e-mail:"), email_);
  contact_->addRow(Tr(texts, "WEB:"), web_);
  l->addLayout(contact_);
  // The signal also fires while the lists are cleared or hold placeholder rows; the flag keeps
  // those rows from being taken as model languages.
  connect(languages_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (lists_filled_) ShowContact(row);
  });
}

void GeneralOptionsDialog::BuildSoundPage() {
  const TextService& texts = texts_;
  QWidget* sound = Page(pages_, texts, "Sound");
  QGroupBox* box = Group(texts, "groupSound", "Sound settings", sound);
  // Ids 0..3 are stored directly as sound_type.
  sound_ = RadioGroup(box, texts,
                      {{"rbtnWinSound", "MS Windows sound"},
                       {"rbtnDosSoundfull", "PC speaker sound long"},
                       {"rbtnDosSoundshort", "PC speaker sound short"},
                       {"rbtnNoneSound", "No sound"}});
  sound->layout()->addWidget(box);
  qobject_cast<QVBoxLayout*>(sound->layout())->addStretch();
}

void GeneralOptionsDialog::BuildOtherPage() {
  const TextService& texts = texts_;
  QWidget* other = Page(pages_, texts, "Other");
  QGroupBox* tools = Group(texts, "groupToolButtonOpt", "Tool buttons", other);
  auto* t = new QVBoxLayout(tools);
  flat_ = new QCheckBox(Tr(texts, "Flat style"), tools);
  flat_->setObjectName("checkFlatStyle");
  show_hints_ = new QCheckBox(Tr(texts, "Show hints"), tools);
  show_hints_->setObjectName("checkShowHints");
  hint_delay_ = ValueEdit("HexEditDelay", 4, 9999, tools);
  // The hint delay is entered in decimal, 4 digits at most, up to 9999.
  hint_delay_->SetBase(NumBase::ebDec);
  auto* delay_row = new QHBoxLayout;
  auto* delay_label = new QLabel(Tr(texts, "Hint delay") + Tr(texts, " (ms):"), tools);
  delay_label->setBuddy(hint_delay_);
  delay_row->addWidget(delay_label);
  delay_row->addWidget(hint_delay_);
  delay_row->addStretch();
  t->addWidget(flat_);
  t->addWidget(show_hints_);
  t->addLayout(delay_row);
  // Hiding hints disables both the delay field and its label.
  connect(show_hints_, &QCheckBox::toggled, hint_delay_, &QWidget::setEnabled);
  connect(show_hints_, &QCheckBox::toggled, delay_label, &QWidget::setEnabled);
  QGroupBox* dir = Group(texts, "gropuStartDir", "Start-up directory", other);
  start_dir_ =
      RadioGroup(dir, texts,
                 {{"radioDefaultDir", "Use default start-up directory"},
                  {"radioHistoryDir", "Use the directory in which program was lastly ended"}});
  other->layout()->addWidget(tools);
  other->layout()->addWidget(dir);
  // The settings of this program's own, one check box per table row.
  QGroupBox* own = Group(texts, "groupKestrosim", "kestrosim", other);
  auto* o = new QVBoxLayout(own);
  // Box i stands for checks_[i] and for f.checks[i] in Load and Store.
  for (const OptionCheck& c : checks_) {
    auto* box = new QCheckBox(Tr(texts, c.caption), own);
    box->setObjectName(c.name);
    o->addWidget(box);
    program_checks_.push_back(box);
  }
  other->layout()->addWidget(own);
  // With no rows the group is hidden.
  own->setVisible(!checks_.empty());
  qobject_cast<QVBoxLayout*>(other->layout())->addStretch();
}

void GeneralOptionsDialog::BuildSavePage() {
  const TextService& texts = texts_;
  QWidget* save = Page(pages_, texts, "Save options");
  QGroupBox* box = Group(texts, "radioSaveOptions", "Save options on exit program", save);
  // Ids 0 don't save, 1 auto save, 2 prompt, the same codes as kSaveOnExit.
  save_options_ = RadioGroup(box, texts,
                             {{nullptr, "Don't save options"},
                              {nullptr, "Auto save options"},
                              {nullptr, "Prompt for save options"}});
  save->layout()->addWidget(box);
  qobject_cast<QVBoxLayout*>(save->layout())->addStretch();
}

void GeneralOptionsDialog::Load(GeneralOptionsModel& model, const Context& context) {
  model_ = &model;
  context_ = context;
  // The lists are refilled only after the dialog is shown.
  lists_filled_ = false;
  const GeneralOptionsFields& f = model.fields;
  for (int i = 0; i < kMaskFieldCount; ++i)
    masks_[static_cast<std::size_t>(i)]->setText(FromCore(f.masks[static_cast<std::size_t>(i)]));
  Check(load_format_, f.manual_format_select ? 1 : 0);
  Check(reload_, f.reload_type);
  project_ext_->setText(FromCore(f.project_extension));
  // Yes is id 0, so true checks button 0.
  Check(erase_, f.erase_before_load ? 0 : 1);
  erase_value_->SetValue(f.erase_value);
  Check(offset_, f.negative_offset_on ? 0 : 1);
  offset_value_->SetValue(f.negative_offset);
  Check(interactive_, f.intel_hex_interactive ? 1 : 0);
  Check(sound_, f.sound_type);
  flat_->setChecked(f.flat_style);
  show_hints_->setChecked(!f.show_hints);  // toggled either way, so the delay field follows
  show_hints_->setChecked(f.show_hints);
  hint_delay_->SetValue(f.hint_delay);
  Check(start_dir_, f.startup_dir_from_history ? 1 : 0);
  for (std::size_t i = 0; i < program_checks_.size(); ++i)
    program_checks_[i]->setChecked(i < f.checks.size() && f.checks[i] != 0);
  Check(save_options_, f.save_on_exit);
  languages_->clear();
  helps_->clear();
  // With lists_filled_ false this yields an empty contact, which hides every contact row.
  ShowContact(-1);
  // Each run opens on the file page with the first mask focused.
  pages_->setCurrentIndex(kPageFileOptions);
  masks_[0]->setFocus(Qt::OtherFocusReason);
}

bool GeneralOptionsDialog::Run(GeneralOptionsModel& model, const Context& context) {
  Load(model, context);
  const bool ok = exec() == QDialog::Accepted;
  // Cleared after exec so that later events ignore the model.
  model_ = nullptr;
  return ok;
}

void GeneralOptionsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The 20 ms delay lets the dialog appear before the search in FillLists runs. FillLists checks
  // its state again because the dialog may close before the timer fires.
  if (model_ != nullptr && !lists_filled_) QTimer::singleShot(20, this, [this] { FillLists(); });
}

void GeneralOptionsDialog::FillLists() {
  // The timer may find the dialog closed, without a folder, or already filled.
  if (model_ == nullptr || context_.folder == nullptr || lists_filled_ || !isVisible()) return;
  languages_->clear();
  languages_->addItem("English   (default)");
  languages_->addItem(FromCore(texts_.Translate(kSearchingLanguagesText)));
  // The search blocks the event loop, so the placeholder is painted now.
  languages_->repaint();
  model_->FillLists(*context_.folder);
  // lists_filled_ is still false here, so clearing triggers no ShowContact.
  languages_->clear();
  for (const LanguageChoice& l : model_->Languages()) languages_->addItem(FromCore(l.text));
  for (const HelpChoice& h : model_->HelpFiles()) helps_->addItem(FromCore(h.text));
  // Set before setCurrentRow so its change signal shows the contact. The direct call below covers
  // a row that was already current, which emits no change.
  lists_filled_ = true;
  languages_->setCurrentRow(model_->SelectedLanguage());
  helps_->setCurrentRow(model_->SelectedHelp());
  ShowContact(model_->SelectedLanguage());
}

void GeneralOptionsDialog::ShowContact(int row) {
  LanguageContact c;
  if (model_ != nullptr && context_.folder != nullptr && lists_filled_)
    c = model_->Contact(row, *context_.folder, context_.own_contact);
  // The mailto target takes the text up to the first CR or LF; the shown text keeps the whole
  // value.
  auto first_line = [](const std::string& s) { return s.substr(0, s.find_first_of("\r\n")); };
  address_->setText(FromCore(c.address));
  phone_->setText(FromCore(c.phone));
  fax_->setText(FromCore(c.fax));
  const QString email = FromCore(first_line(c.email));
  // Escaped so the values stay plain text inside the link markup. An empty first line gives no
  // link.
  email_->setText(email.isEmpty() ? QString()
                                  : "<a href=\"mailto:" + email.toHtmlEscaped() + "\">" +
                                        FromCore(c.email).toHtmlEscaped() + "</a>");
  const QString web = FromCore(c.web);
  web_->setText(web.isEmpty()
                    ? QString()
                    : "<a href=\"" + web.toHtmlEscaped() + "\">" + web.toHtmlEscaped() + "</a>");
  // Empty items are left out, the others move up.
  int row_index = 0;
  // Form rows are in the order added in BuildLanguagePage, which matches this label order.
  for (QLabel* l : {address_, phone_, fax_, email_, web_})
    contact_->setRowVisible(row_index++, !l->text().isEmpty());
}

void GeneralOptionsDialog::Store() {
  GeneralOptionsFields& f = model_->fields;
  for (int i = 0; i < kMaskFieldCount; ++i)
    f.masks[static_cast<std::size_t>(i)] = ToCore(masks_[static_cast<std::size_t>(i)]->text());
  f.manual_format_select = load_format_->checkedId() == 1;
  // checkedId is -1 when no button is checked, and max turns that into 0.
  f.reload_type = std::max(reload_->checkedId(), 0);
  f.project_extension = ToCore(project_ext_->text());
  f.erase_before_load = erase_->checkedId() == 0;
  f.erase_value = static_cast<int>(erase_value_->Value());
  f.negative_offset_on = offset_->checkedId() == 0;
  f.negative_offset = static_cast<std::int32_t>(offset_value_->Value());
  f.intel_hex_interactive = interactive_->checkedId() == 1;
  f.sound_type = std::max(sound_->checkedId(), 0);
  f.flat_style = flat_->isChecked();
  f.show_hints = show_hints_->isChecked();
  f.hint_delay = static_cast<int>(hint_delay_->Value());
  f.startup_dir_from_history = start_dir_->checkedId() == 1;
  // assign sizes f.checks to the number of boxes.
  f.checks.assign(program_checks_.size(), 0);
  for (std::size_t i = 0; i < program_checks_.size(); ++i)
    f.checks[i] = program_checks_[i]->isChecked() ? 1 : 0;
  f.save_on_exit = std::max(save_options_->checkedId(), 0);
  // If OK comes before the timer has filled the lists, the model's selections stay as they were.
  if (lists_filled_) {
    model_->SelectLanguage(languages_->currentRow());
    model_->SelectHelp(helps_->currentRow());
  }
}

void GeneralOptionsDialog::accept() {
  // Without a model, as when exec is reached outside Run, the dialog simply closes.
  if (model_ == nullptr) return QDialog::accept();
  Store();
  NullMessageSink silent;
  // Without a message sink the check still runs, reporting to a sink that discards messages.
  const OptionsRefusal refusal =
      model_->CheckBeforeClose(context_.messages != nullptr ? *context_.messages : silent, texts_);
  if (refusal.refused) {
    pages_->setCurrentIndex(refusal.page);
    // refusal.field is an object name, which is why the widgets carry names.
    if (auto* field = findChild<QWidget*>(FromCore(refusal.field))) {
      field->setFocus(Qt::OtherFocusReason);
      if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
    return;  // stays open
  }
  QDialog::accept();
}

void GeneralOptionsDialog::done(int result) {
  // The lists and their tables are emptied whenever the dialog closes.
  lists_filled_ = false;
  languages_->clear();
  helps_->clear();
  if (model_ != nullptr) model_->ClearLists();
  QDialog::done(result);
}

}  // namespace ks::ui

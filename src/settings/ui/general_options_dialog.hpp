#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>
#include <span>
#include <vector>

#include "common/sinks.hpp"
#include "common/ui/hex_edit.hpp"
#include "settings/general_options_model.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

// "General options": six pages over the model's fields. The language and
// help lists are filled 20 ms after the dialog shows; OK closes only when the
// model's checks pass.
class GeneralOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  // `checks` are the rows of the "kestrosim" group on the "Other" page.
  GeneralOptionsDialog(const TextService& texts, std::span<const OptionCheck> checks,
                       QWidget* parent = nullptr);

  using Context = GeneralOptionsContext;
  // Shows the model's fields, modally; true when closed with OK (the model
  // then holds the fields, and the lists are empty again).
  bool Run(GeneralOptionsModel& model, const Context& context);
  // The fields shown, page 0 current; for tests that show the dialog
  // themselves.
  void Load(GeneralOptionsModel& model, const Context& context);

  QTabWidget* Pages() const { return pages_; }
  QLineEdit* MaskEdit(int i) const { return masks_[static_cast<std::size_t>(i)]; }
  QListWidget* LanguageList() const { return languages_; }
  QListWidget* HelpList() const { return helps_; }
  QCheckBox* ShowHints() const { return show_hints_; }
  HexEdit* HintDelay() const { return hint_delay_; }
  QPushButton* OkButton() const { return ok_; }
  // The contact rows shown for the selected language.
  QLabel* ContactEmail() const { return email_; }

 public slots:
  void accept() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The pages, in their order.
  void BuildFilePage();
  void BuildHexPage();
  void BuildLanguagePage();
  void BuildSoundPage();
  void BuildOtherPage();
  void BuildSavePage();
  void FillLists();
  void ShowContact(int row);
  void Store();

  const TextService& texts_;
  std::span<const OptionCheck> checks_;
  GeneralOptionsModel* model_ = nullptr;
  Context context_;
  bool lists_filled_ = false;

  QTabWidget* pages_ = nullptr;
  std::array<QLineEdit*, kMaskFieldCount> masks_{};
  QButtonGroup* load_format_ = nullptr;
  QButtonGroup* reload_ = nullptr;
  QLineEdit* project_ext_ = nullptr;
  QButtonGroup* erase_ = nullptr;
  HexEdit* erase_value_ = nullptr;
  QButtonGroup* offset_ = nullptr;
  HexEdit* offset_value_ = nullptr;
  QButtonGroup* interactive_ = nullptr;
  QListWidget* languages_ = nullptr;
  QListWidget* helps_ = nullptr;
  QFormLayout* contact_ = nullptr;
  QLabel* address_ = nullptr;
  QLabel* phone_ = nullptr;
  QLabel* fax_ = nullptr;
  QLabel* email_ = nullptr;
  QLabel* web_ = nullptr;
  QButtonGroup* sound_ = nullptr;
  QCheckBox* flat_ = nullptr;
  QCheckBox* show_hints_ = nullptr;
  HexEdit* hint_delay_ = nullptr;
  QButtonGroup* start_dir_ = nullptr;
  std::vector<QCheckBox*> program_checks_;
  QButtonGroup* save_options_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace ks::ui

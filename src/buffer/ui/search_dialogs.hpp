#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "buffer/search.hpp"
#include "buffer/ui/word_pole.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

// The search parameter dialog ("TSrchParamForm").
class SearchParamDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SearchParamDialog(const TextService& texts, QWidget* parent = nullptr);
  bool Run(SearchParamModel& model);
  void Load(SearchParamModel& model);

  WordPole* SearchPattern() const { return search_; }
  WordPole* ReplacePattern() const { return replace_; }
  QGroupBox* ReplaceGroup() const { return replace_group_; }
  QGroupBox* OptionsGroup() const { return options_group_; }
  QCheckBox* PromptBox() const { return prompt_; }
  QRadioButton* BackwardButton() const { return backward_; }
  QRadioButton* EntireScopeButton() const { return entire_; }
  QPushButton* OkButton() const { return ok_; }

 public slots:
  void accept() override;

 private:
  const TextService& texts_;
  SearchParamModel* model_ = nullptr;
  WordPole* search_ = nullptr;
  WordPole* replace_ = nullptr;
  QGroupBox* replace_group_ = nullptr;
  QGroupBox* options_group_ = nullptr;
  QCheckBox* prompt_ = nullptr;
  QRadioButton* forward_ = nullptr;
  QRadioButton* backward_ = nullptr;
  QRadioButton* from_cursor_ = nullptr;
  QRadioButton* entire_ = nullptr;
  QPushButton* ok_ = nullptr;
  QList<QLabel*> ascii_labels_;
};

// The windows of a running search over Qt: the parameter dialog, the search
// window with its counter, the prompt at a match and the replace-all window.
class QtSearchWindows final : public SearchWindows {
 public:
  QtSearchWindows(const TextService& texts, QWidget* parent);
  ~QtSearchWindows() override;

  bool RunParamDialog(SearchParamModel& model) override;
  bool OpenSearchWindow() override;
  void CloseSearchWindow() override;
  void SearchCounter(std::string_view text) override;
  void Pump() override;
  bool TakeSearchCancel() override;
  PromptAnswer ReplacePrompt(bool replace_mode) override;
  void OpenReplaceAllWindow() override;
  void CloseReplaceAllWindow() override;
  bool TakeReplaceAllCancel() override;

  SearchParamDialog* ParamDialog();
  class WaitWindow* SearchWindow() const {
    return search_window_.get();
  }
  class WaitWindow* ReplaceAllWindow() const {
    return replace_all_window_.get();
  }
  class ReplacePromptWindow* PromptWindow() const {
    return prompt_.get();
  }

 private:
  const TextService& texts_;
  QWidget* parent_;
  std::unique_ptr<SearchParamDialog> params_;
  std::unique_ptr<class WaitWindow> search_window_;
  // The search looks at the windows every few thousand positions; the
  // counter is redrawn and the events processed at most every
  // kLookInterval ms of them (and at the first look after the window
  // opened), so that drawing does not cost the search its speed.
  static constexpr int kLookIntervalMs = 20;
  QElapsedTimer last_look_;
  bool look_due_ = true;
  std::unique_ptr<class WaitWindow> replace_all_window_;
  std::unique_ptr<class ReplacePromptWindow> prompt_;
};

// A small window with a text, a counter line and Cancel; Cancel or Escape
// sets a request that the running loop takes.
class WaitWindow : public QDialog {
  Q_OBJECT
 public:
  WaitWindow(const QString& caption, const QString& text, const QString& cancel,
             QWidget* parent = nullptr);
  void SetCounter(const QString& text) { counter_->setText(text); }
  bool TakeCancel() {
    const bool c = cancel_;
    cancel_ = false;
    return c;
  }
  QPushButton* CancelButton() const { return cancel_button_; }

 public slots:
  void reject() override { cancel_ = true; }

 private:
  QLabel* counter_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  bool cancel_ = false;
};

// The question at a match ("TReplaceForm").
class ReplacePromptWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ReplacePromptWindow(const TextService& texts, QWidget* parent = nullptr);
  PromptAnswer Ask(bool replace_mode);
  void Prepare(bool replace_mode);
  QPushButton* Button(PromptAnswer a) const;
  PromptAnswer Answer() const { return answer_; }

 private:
  const TextService& texts_;
  QLabel* question_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
  QPushButton* all_ = nullptr;
  QPushButton* abort_ = nullptr;
  PromptAnswer answer_ = PromptAnswer::Escape;
};

}  // namespace ks::ui

#pragma once

#include <QFrame>
#include <QLineEdit>

#include "buffer/word_pole.hpp"

namespace ks::ui {

// The pattern field ("TWordPole"): a hexadecimal edit above a text edit over
// one WordPoleModel. Typing overwrites; Backspace and Delete remove whole
// elements; Up and Down move to the other edit; pastes are checked whole.
// Every other key goes on to the dialog.
class WordPole : public QFrame {
  Q_OBJECT
 public:
  explicit WordPole(QWidget* parent = nullptr);

  WordPoleModel& Model() { return model_; }
  void SetType(TTypPola type);
  void SetData(const TWordPoleData& data);
  const TWordPoleData& Data() const { return model_.data; }
  void Clear();
  // Redisplays both edits from the elements, keeping their carets.
  void ZobrazObidva();

  QLineEdit* HexEdit() const { return hex_; }
  QLineEdit* TextEdit() const { return text_; }

 signals:
  void Changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  bool HandleKey(QLineEdit* edit, PoleEdit which, class QKeyEvent* key);
  void Apply(QLineEdit* edit, int caret);

  WordPoleModel model_;
  QLineEdit* hex_ = nullptr;
  QLineEdit* text_ = nullptr;
};

}  // namespace ks::ui

#pragma once

#include <QDialog>

#include "shell/message_services.hpp"
#include "shell/ui/modal_windows.hpp"

class QLabel;
class QListWidget;
class QPushButton;

namespace ks::ui {

// TSureWindowForm: message, question and text picture with Yes/No or OK.
class MessageWindow : public QDialog, public MessageWindowRunner, public Dismissable {
  Q_OBJECT
 public:
  // `progress` is the progress window to place it under while that is shown.
  MessageWindow(QWidget* main, QWidget* progress);

  int Run(const MessageWindowRequest& request) override;
  // A question is answered No, anything else is closed as Cancel.
  void Dismiss() override { Finish(yes_no_ ? 0 : -1); }
  // Sets the window up for a request without showing it.
  void Prepare(const MessageWindowRequest& request);
  // The result of the closed window: 1 Yes, 0 No, -1 OK or Cancel.
  int Result() const { return result_; }

  QPushButton* YesButton() const { return yes_; }
  QPushButton* NoButton() const { return no_; }
  QLabel* MessageLabel() const { return message_; }
  QLabel* QuestionLabel() const { return question_; }
  QLabel* PictureLabel() const { return picture_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Finish(int result);
  QWidget* progress_;
  QLabel* message_ = nullptr;
  QLabel* question_ = nullptr;
  QLabel* picture_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
  bool yes_no_ = false;
  int result_ = -1;
};

}  // namespace ks::ui

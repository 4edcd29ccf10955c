/*
 * Closes the application's active modal widget: first through its own Dismiss, then a message
 * box's No button, or its Cancel where it has no No, then reject for other dialogs and close for
 * anything else.
 */
#include "shell/ui/modal_windows.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace ks::ui {

bool DismissModalWindow() {
  QWidget* w = QApplication::activeModalWidget();
  if (w == nullptr) return false;
  if (auto* own = dynamic_cast<Dismissable*>(w)) {
    own->Dismiss();
    return true;
  }
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
      if (QAbstractButton* b = box->button(answer)) {
        b->click();
        return true;
      }
    }
  }
  if (auto* dialog = qobject_cast<QDialog*>(w))
    dialog->reject();
  else
    w->close();
  return true;
}

}  // namespace ks::ui

#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <map>

#include "buffer/buffer_editor.hpp"
#include "buffer/ui/hex_grid_view.hpp"
#include "common/ui/hex_edit.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

class ResetSpeedButton;

// The buffer editor window ("TBufferForm"): info and mode lines, the
// current-address field, "8 bit"/"16 bit", the function-key buttons, the
// reset and download buttons, the grid and a status line. The decisions
// are the model's; the program's side is the host.
class BufferForm : public QDialog {
  Q_OBJECT
 public:
  BufferForm(const TextService& texts, QWidget* parent = nullptr);
  ~BufferForm() override;

  // Opens over the host's buffer; false (window not shown) when the model
  // refuses the opening. `modal` false only shows it (tests, screenshots).
  bool Open(const BufferEditorOpening& opening, BufferEditorHost& host, bool modal = true);

  BufferEditorModel* Model() { return model_.get(); }
  HexGridView* Grid() const { return grid_; }
  HexEdit* AddressEdit() const { return address_; }
  QToolButton* Button(EditorAction action) const;
  QToolButton* Button8() const { return b8_; }
  QToolButton* Button16() const { return b16_; }
  ResetSpeedButton* ResetButton() const { return reset_; }
  QToolButton* DownloadButton() const { return download_; }
  QLabel* InfoLabel() const { return info_; }
  QLabel* ModeLabel() const { return mode_; }
  QLabel* StatusLabel() const { return status_; }
  // The symbol at the cursor, and the field that goes to a name or an
  // address; both hidden while the buffer has no symbols.
  QLabel* SymbolLabel() const { return symbol_; }
  QLineEdit* SymbolEdit() const { return symbol_edit_; }

 public slots:
  void RunAction(ks::EditorAction action);

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Rebuild();
  void UpdateState();
  void GoToSymbol();

  const TextService& texts_;
  BufferEditorHost* host_ = nullptr;
  std::unique_ptr<BufferGridCells> cells_;
  std::unique_ptr<BufferEditorModel> model_;
  QWidget* grid_holder_ = nullptr;
  HexGridView* grid_ = nullptr;
  HexEdit* address_ = nullptr;
  QLabel *info_ = nullptr, *mode_ = nullptr, *status_ = nullptr, *symbol_ = nullptr;
  QLineEdit* symbol_edit_ = nullptr;
  QToolButton *b8_ = nullptr, *b16_ = nullptr, *download_ = nullptr;
  ResetSpeedButton* reset_ = nullptr;
  std::map<EditorAction, QToolButton*> buttons_;
};

}  // namespace ks::ui

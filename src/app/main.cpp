#include <QApplication>
#include <QMessageBox>

#include <cstdlib>

#include "common/sinks.hpp"
#include "shell/ui/main_window.hpp"

namespace {

// An internal error (an address outside the buffer): show it and end at once.
class QtHaltHandler final : public ks::HaltHandler {
 public:
  void Halt(const std::string& message) override {
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                          QString::fromLatin1(message.c_str()));
    QCoreApplication::quit();
    QCoreApplication::processEvents();
    std::_Exit(EXIT_FAILURE);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("kestrosim");
  ks::ui::MainWindow window;
  window.show();
  return QApplication::exec();
}

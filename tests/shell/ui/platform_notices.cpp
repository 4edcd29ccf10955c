// The message filter keeps the platform plugin's notices about unsupported
// window operations out of the program's output, and nothing else.
#include "shell/ui/platform_notices.hpp"

#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace {

QStringList g_seen;

void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
  g_seen << message;
}

int Notices() {
  int n = 0;
  for (const QString& m : g_seen)
    if (m.startsWith("This plugin does not support")) ++n;
  return n;
}

}  // namespace

class PlatformNoticesTest : public QObject {
  Q_OBJECT

 private slots:
  void dropsOnlyThePluginNotices() {
    if (QGuiApplication::platformName() != "offscreen") QSKIP("needs the offscreen platform");
    const QtMessageHandler saved = qInstallMessageHandler(&Record);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Without the filter the plugin's notices arrive: the check below means something.
    window.raise();
    window.setMinimumSize(120, 80);
    QVERIFY(Notices() >= 1);

    g_seen.clear();
    ks::ui::InstallPlatformNoticeFilter();
    window.raise();
    window.setMaximumSize(800, 600);
    qWarning("kestrosim: a warning of our own");
    qDebug("This plugin does not support anything: a debug message passes");
    qInstallMessageHandler(saved);

    QCOMPARE(g_seen,
             QStringList({"kestrosim: a warning of our own",
                          "This plugin does not support anything: a debug message passes"}));
  }
};

QTEST_MAIN(PlatformNoticesTest)
#include "platform_notices.moc"

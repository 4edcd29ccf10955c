// The language's character set on Linux: the application font gets a family
// with the script's glyphs, and controls with a font of their own keep it.
#include "texts/ui/language_charset.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QtTest>

using namespace ks;

class LanguageCharsetTest : public QObject {
  Q_OBJECT

 private slots:
  void cyrillicTextsGetAFontWithTheirGlyphs() {
    if (QFontDatabase::families(QFontDatabase::Cyrillic).isEmpty())
      QSKIP("no font with Cyrillic glyphs on this machine");
    QWidget window;
    auto* fixed = new QLabel("0000", &window);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed->setFont(mono);
    auto* plain = new QLabel(&window);
    ui::ApplyLanguageCharset(&window, FindLanguage("ru"));
    const QChar zhe(0x0436);  // "ж"
    QVERIFY(QFontMetrics(QApplication::font()).inFont(zhe));
    QVERIFY(QFontMetrics(plain->font()).inFont(zhe));
    QVERIFY(QFontMetrics(fixed->font()).inFont(zhe));
    QCOMPARE(fixed->font().family(), mono.family());
    QVERIFY(!plain->testAttribute(Qt::WA_SetFont));
    // The same set again changes nothing, not even a font set since.
    fixed->setFont(mono);
    ui::ApplyLanguageCharset(&window, FindLanguage("ru"));
    QCOMPARE(fixed->font().families(), mono.families());
  }
};

QTEST_MAIN(LanguageCharsetTest)
#include "language_charset.moc"

#include <QtTest>

#include "gui/app_title.h"
#include "gui/caption_bar.h"
#include "gui/hand_cursor.h"
#include "gui/twips.h"
#include "support/cursor_file.h"
#include "support/failure_of.h"

namespace trawlbox {

class ShellHelpersTest : public QObject {
  Q_OBJECT

 private slots:
  void TitleLosesItsLastWord_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("product") << "Trawlbox Harvester"
                             << "Trawlbox";
    QTest::newRow("three words") << "A B C"
                                 << "A B";
    QTest::newRow("trailing blank") << "Trawlbox "
                                    << "Trawlbox";
    QTest::newRow("long name cut until 40")
        << "Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel"
        << "Alpha Bravo Charlie Delta Echo Foxtrot";
    QTest::newRow("exactly 40 after one cut")
        << QString(40, 'x') + " tail" << QString(40, 'x');
  }
  void TitleLosesItsLastWord() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    const Result<QString> shortened = ShortenedTitle(name);
    QVERIFY(shortened.ok());
    QCOMPARE(shortened.value(), title);
  }

  void NameWithoutBlankCannotBeCut() {
    QCOMPARE(ShortenedTitle("Trawlbox").status().failure(),
             QString("Invalid procedure call or argument"));
  }

  void HotSpotComesFromTheHeader() {
    QCOMPARE(CursorHotSpot(MakeCursorFile(32, 5, 9)), QPoint(5, 9));
    QCOMPARE(CursorHotSpot(QByteArray("not a cursor at all, really")),
             QPoint(0, 0));
    QCOMPARE(CursorHotSpot(QByteArray(3, 'x')), QPoint(0, 0));
  }

  void CursorFilesLoadOrFailAsPictures() {
    QTemporaryDir dir;
    const QString good = dir.filePath("HAND-M.CUR");
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(MakeCursorFile(32, 7, 3));
    file.close();
    const QCursor cursor = LoadCursorFile(good).value();
    QCOMPARE(cursor.hotSpot(), QPoint(7, 3));
    QCOMPARE(cursor.pixmap().size(), QSize(32, 32));

    QFile junk(dir.filePath("junk.cur"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("this is text, not a cursor");
    junk.close();
    QCOMPARE(LoadCursorFile(junk.fileName()).status().failure(),
             QString("Invalid picture"));
    QCOMPARE(LoadCursorFile(dir.filePath("absent.cur")).status().failure(),
             QString("File not found"));
  }

  void TwipsFollowTheDpi_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("client width at 96") << 8040 << 96.0 << 536;
    QTest::newRow("client height at 96") << 7755 << 96.0 << 517;
    QTest::newRow("column at 96") << 7000 << 96.0 << 467;
    QTest::newRow("client width at 144") << 8040 << 144.0 << 804;
    QTest::newRow("inch at 120") << 1440 << 120.0 << 120;
  }
  void TwipsFollowTheDpi() {
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips, dpi), pixels);
  }

  void CaptionIsPlainText() {
    CaptionBar bar;
    QCOMPARE(bar.text(), QString("Progress Bar"));
    bar.SetMaximum(10);
    bar.SetPosition(5);
    bar.SetCaption("Downloading http://a.example/%p%v%m.gif...50 % Downloaded");
    QCOMPARE(bar.text(),
             QString("Downloading http://a.example/%p%v%m.gif...50 % "
                     "Downloaded"));
    QCOMPARE(bar.Position(), 5);
    // A password in an address shows as "***"; an "@" in a name stays.
    bar.SetCaption("Downloading: http://alice:s3cret@a.example/logo@2x.png");
    QCOMPARE(bar.text(),
             QString("Downloading: http://alice:***@a.example/logo@2x.png"));
  }

  void ZeroMaximumIsNoBusyIndicator() {
    CaptionBar bar;
    bar.SetMaximum(0);
    bar.SetPosition(0);
    QCOMPARE(bar.Maximum(), 0);
    QVERIFY(bar.maximum() > bar.minimum());
  }

  void LargeMaximumsScaleIntoTheBar() {
    CaptionBar bar;
    bar.SetMaximum(5'000'000'000);
    bar.SetPosition(2'500'000'000);
    QCOMPARE(bar.Position(), 2'500'000'000);
    QVERIFY(qAbs(double(bar.value()) / bar.maximum() - 0.5) < 0.01);
  }
};

}  // namespace trawlbox

QTEST_MAIN(trawlbox::ShellHelpersTest)
#include "shell_helpers_test.moc"

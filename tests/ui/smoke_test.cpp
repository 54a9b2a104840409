// The Qt test set-up itself: an offscreen application starts and shows a widget.
#include <QWidget>
#include <QtTest>

class SmokeTest : public QObject {
    Q_OBJECT
  private slots:
    void ShowsAWidgetOffscreen() {
        QWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

QTEST_MAIN(SmokeTest)
#include "smoke_test.moc"

// The private X server the pointer and screen-grab tests run on: real pointer moves reach the
// widgets and a screen grab sees what was painted. And the guard every Qt test binary carries: a
// modal window a test waits on with nothing to close it fails that test instead of hanging it.
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "DesktopApp.h"

namespace {

TEST(Desktop, PointerMovesAndScreenGrabsWork) {
    App();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 40, 90));
    window.setPalette(palette);
    window.setGeometry(100, 100, 120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QCursor::setPos(140, 130);
    EXPECT_TRUE(QTest::qWaitFor([] { return QCursor::pos() == QPoint(140, 130); }, 2000));

    QColor seen;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage grab =
                QGuiApplication::primaryScreen()->grabWindow(0, 140, 130, 1, 1).toImage();
            seen = grab.isNull() ? QColor() : grab.pixelColor(0, 0);
            return seen == QColor(200, 40, 90);
        },
        2000))
        << seen.name().toStdString();
}

class ForgottenDialog : public QDialog {
    Q_OBJECT
};

TEST(ModalGuard, AModalWindowWaitedOnWithNothingToCloseItFailsTheTestByNameAndEnds) {
    App();
    ForgottenDialog dialog;
    // Ends the wait where nothing else would, so that a missing guard fails here and not by the
    // suite's time-out.
    QTimer backstop;
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, &dialog, &QDialog::accept);
    backstop.start(30000);
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = dialog.exec(), "ForgottenDialog");
    // Rejected: the guard ended the wait, long before the back-stop would have accepted.
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(ModalGuard, AModalWindowOnlyShownWhileTheCallerWorksIsLeftAlone) {
    App();
    // As a progress dialog: modal and shown while the caller goes on and processes events.
    QDialog progress;
    progress.setModal(true);
    progress.show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 6500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    EXPECT_TRUE(progress.isVisible());
}

}  // namespace

#include "DesktopTest.moc"

// The private X server the pointer and screen-grab tests run on: real pointer moves reach the
// widgets and a screen grab sees what was painted.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "test_desktop";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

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

}  // namespace

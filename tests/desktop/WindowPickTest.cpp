// The tests' window search on the private X server: of a process's windows it finds only the one
// a test means. A program maps other top-level windows of its own class too (tool tips, dialogs,
// an untitled window shown for a moment while another is built), and a search by class or title
// alone caught those, pressed into a window that was already gone or pressed nothing.
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <string>

#include <gtest/gtest.h>

#include "DesktopApp.h"
#include "support/XKeys.h"

namespace {

// Shown and known to the X server.
void Show(QWidget& widget, const QRect& geometry) {
    widget.setGeometry(geometry);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

TEST(WindowPick, FindsTheTitledWindowOfTheProcessAmongItsOtherWindowsAndPressesIntoIt) {
    App();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the private X server";
    }
    // Mapped before the window meant, each of a kind a search by class alone also finds.
    QWidget untitled;
    Show(untitled, {20, 20, 100, 60});
    QWidget tip(nullptr, Qt::ToolTip);
    Show(tip, {600, 20, 80, 20});
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Velmora Emulsor 5 | probe"));
    Show(field, {200, 200, 300, 40});
    QDialog dialog(&field);
    dialog.setWindowTitle(QStringLiteral("Velmora Emulsor 5 | probe dialog"));
    Show(dialog, {200, 400, 200, 100});

    const qint64 self = getpid();
    const QString editor = QString::number(field.winId());
    const WindowPick pick{self, QStringLiteral("^Velmora Emulsor 5"), QStringLiteral("NORMAL"), {}};
    EXPECT_EQ(FindWindows(pick).join(' ').toStdString(), editor.toStdString());
    // The dialog beside it, picked by leaving the editor window out.
    EXPECT_EQ(FindWindows({self, {}, QStringLiteral("DIALOG"), editor}).join(' ').toStdString(),
              std::to_string(dialog.winId()));
    // Windows that name no process (the plug-ins' own) are another pick.
    EXPECT_TRUE(FindWindows({0, QStringLiteral("^Velmora Emulsor 5"), {}, {}}).isEmpty());

    // The key goes to the window picked, as real input, while the others stay mapped.
    dialog.hide();
    ASSERT_TRUE(PressKeyIn(pick, QStringLiteral("z"), 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("z"); }, 5000))
        << field.text().toStdString();
    EXPECT_EQ(HeldKeys(), "");
}

}  // namespace

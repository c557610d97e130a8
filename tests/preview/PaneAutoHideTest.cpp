// The auto-hiding panes under real pointer moves on the test's X server.
#include <QCursor>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include "PreviewTestSupport.h"
#include "preview/PaneAutoHide.h"

namespace {

using PaneAutoHideTest = PreviewFixture;

// A window with a left pane whose payload is a plain widget of width 150.
struct Window {
    Window() {
        host.setGeometry(100, 100, 600, 400);
        host.setWindowFlag(Qt::FramelessWindowHint);
        payload = new QWidget;
        payload->setMinimumWidth(150);
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        pane = new PaneAutoHide(&host, 1, payload, QStringLiteral("leftPane"), false);
        layout->addWidget(pane);
        layout->addStretch(1);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    QPoint OnButton() const { return pane->Button()->mapToGlobal(pane->Button()->rect().center()); }

    QWidget host;
    QWidget* payload = nullptr;
    PaneAutoHide* pane = nullptr;
};

void MovePointer(QPoint global) {
    QCursor::setPos(global);
    EXPECT_TRUE(QTest::qWaitFor([global] { return QCursor::pos() == global; }, 2000));
    QTest::qWait(30);
}

TEST_F(PaneAutoHideTest, StartsDockedAndRemembersTheState) {
    {
        Window window;
        EXPECT_TRUE(window.pane->IsDocked());
        EXPECT_TRUE(window.payload->isVisible());
        EXPECT_EQ(window.payload->parentWidget(), window.pane);
        EXPECT_EQ(UiStateValues().value("leftPane"), "Docked");
        window.pane->hidePane();
        EXPECT_TRUE(window.payload->isVisible()) << "hidePane does nothing when docked";
        window.pane->toggleDock();
        EXPECT_FALSE(window.pane->IsDocked());
        EXPECT_FALSE(window.payload->isVisible());
        EXPECT_EQ(window.payload->parentWidget(), &window.host);
    }
    EXPECT_FALSE(TestStore()->value("FilterDialog/PaneAutoHide-leftPane").toBool());
    Window again;
    EXPECT_FALSE(again.pane->IsDocked());
    EXPECT_EQ(UiStateValues().value("leftPane"), "Floating");
    again.pane->toggleDock();
    EXPECT_TRUE(again.pane->IsDocked());
    EXPECT_EQ(UsageCounters().value("leftPane Toggled"), 2);
}

TEST_F(PaneAutoHideTest, AnUndockedPanePopsUpOnlyAfterThePointerLeftAndHidesASecondLater) {
    Window window;
    MovePointer(window.OnButton());
    // Undock with a real click on the bar: the pointer stays on it.
    QTest::mouseClick(window.pane->Button(), Qt::LeftButton);
    ASSERT_FALSE(window.pane->IsDocked());
    MovePointer(window.OnButton() + QPoint(0, 5));
    MovePointer(window.OnButton() + QPoint(0, 10));
    EXPECT_FALSE(window.payload->isVisible()) << "no pop-up before the pointer has left";

    MovePointer(window.host.mapToGlobal(QPoint(450, 200)));
    MovePointer(window.OnButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.payload->isVisible(); }, 2000));
    EXPECT_EQ(UsageCounters().value("leftPane Shown"), 1);
    const QRect placed = window.payload->geometry();
    EXPECT_EQ(placed.left(), window.pane->Button()->mapTo(&window.host, QPoint(0, 0)).x() + 20)
        << "right of the bar";

    // Over the payload it stays; once the pointer is away it hides 1000-1100 ms later.
    MovePointer(window.payload->mapToGlobal(window.payload->rect().center()));
    QTest::qWait(1300);
    EXPECT_TRUE(window.payload->isVisible());
    MovePointer(window.host.mapToGlobal(QPoint(500, 300)));
    QElapsedTimer away;
    away.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.payload->isVisible(); }, 3000));
    const qint64 hiddenAfter = away.elapsed();
    // 1000-1100 ms after the last 100 ms tick that saw the pointer over the payload, which can
    // lie up to a tick before the move (and the move's settling time precedes the clock); a
    // loaded machine delivers the ticks late.
    EXPECT_GE(hiddenAfter, 850);
    EXPECT_LE(hiddenAfter, 1800);
}

}  // namespace

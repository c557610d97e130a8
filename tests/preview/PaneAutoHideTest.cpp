// The auto-hiding panes under real pointer moves on the test's X server.
#include <QApplication>
#include <QCursor>
#include <QVBoxLayout>

#include "PreviewTestSupport.h"
#include "preview/PaneAutoHide.h"
#include "support/XKeys.h"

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

// Moves the real pointer and waits until the windows have handled what the move brought them.
void MovePointer(QPoint global) {
    QCursor::setPos(global);
    EXPECT_TRUE(QTest::qWaitFor([global] { return QCursor::pos() == global; }, 5000));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            EXPECT_TRUE(HandledEvents(QString::number(window->winId())));
        }
    }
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

// A docked pane's payload is shown inside the pane, never for a moment as a window of its own.
TEST_F(PaneAutoHideTest, ADockedPayloadIsNeverShownAsAWindowOfItsOwn) {
    struct ShownAsWindow : QObject {
        bool seen = false;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Show && static_cast<QWidget*>(object)->isWindow()) {
                seen = true;
            }
            return false;
        }
    } watch;
    QWidget host;
    auto* payload = new QWidget;
    payload->installEventFilter(&watch);
    auto* pane = new PaneAutoHide(&host, 1, payload, QStringLiteral("leftPane"), false);
    EXPECT_TRUE(pane->IsDocked());
    EXPECT_EQ(payload->parentWidget(), pane);
    EXPECT_FALSE(watch.seen);
    host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(payload->isVisible());
    EXPECT_FALSE(watch.seen);
}

TEST_F(PaneAutoHideTest, AnUndockedPanePopsUpOnlyAfterThePointerLeftAndHidesASecondLater) {
    Window window;
    // The hide rule reads the pane's clock; a fake one makes its second exact however late the
    // machine delivers the ticks.
    qint64 now = 0;
    window.pane->hideClock = [&now] { return now; };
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
    EXPECT_TRUE(window.pane->HideTimer().isActive());
    EXPECT_EQ(window.pane->HideTimer().interval(), 100);

    // Over the payload it stays, however long; the pane's own ticks look at the pointer.
    MovePointer(window.payload->mapToGlobal(window.payload->rect().center()));
    now += 5000;
    window.pane->onTimeOut();
    EXPECT_TRUE(window.payload->isVisible());
    // Once the pointer is away, the tick after more than a second hides it.
    MovePointer(window.host.mapToGlobal(QPoint(500, 300)));
    now += PaneAutoHide::kHideAfterMs;
    // The running timer ticks (every 100 ms) before a later timer of twice that.
    ASSERT_TRUE(RunQueuedTimers(200));
    window.pane->onTimeOut();
    EXPECT_TRUE(window.payload->isVisible()) << "a second is not yet more than a second";
    now += 1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.payload->isVisible(); }, 5000))
        << "the running timer's next tick hides it";
    EXPECT_FALSE(window.pane->HideTimer().isActive());
}

}  // namespace

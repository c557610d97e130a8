// Picking a point in the preview with the centre pick button.

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "controls/PreviewSceneSource.h"
#include "controls/VignetteCenterControl.h"
#include "model/ParameterKeys.h"
#include "support/ControlsTestSupport.h"

namespace {

// Clicks a centre pick button and sends mouse events to a preview in another window, checking the
// point that is reported. The preview is a 400 by 300 scene in an 800 by 600 view, which leaves a
// margin where a point can lie outside the picture. A point is reported as a fraction of the
// scene, x/400 and y/300. A click starts the pick, moves send live values, and where the release
// falls decides whether a last value and an undo step follow.
class PreviewWindow : public QWidget, public PreviewSceneSource {
public:
    PreviewWindow() {
        scene.setSceneRect(0, 0, 400, 300);
        view = new QGraphicsView(&scene, this);
        // Without scroll bars and a frame the viewport gets the full 800 by 600 pixels, which the
        // centring relies on.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->setFixedSize(800, 600);  // the scene centred inside, 200 pixels to its left
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    // The method is const, so it sees the scene member as const, while the interface hands out a
    // mutable pointer.
    QGraphicsScene* PreviewScene() const override { return const_cast<QGraphicsScene*>(&scene); }

    QGraphicsScene scene;
    QGraphicsView* view = nullptr;
};

class VignetteCenterTest : public testing::Test {
protected:
    // Both windows are on screen before a test maps points to global coordinates.
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        control = new VignetteCenterControl(Key::VGce, &window, QStringLiteral("Center:"),
                                            QStringLiteral("tip"), 0);
        control->move(1000, 800);  // apart from the preview window
        control->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(control));
    }
    // Deleted here, before the preview window it was given is destroyed with the fixture.
    void TearDown() override { delete control; }

    // Global position of a scene point.
    QPoint At(QPointF scenePoint) const {
        QGraphicsView* view = window.view;
        // mapFromScene answers in viewport coordinates, so the viewport, not the view, has to map
        // them on.
        return view->viewport()->mapToGlobal(view->mapFromScene(scenePoint));
    }
    // Works out the local point from the global one, so it may lie outside the target. The event
    // is handled before the call returns.
    void Mouse(QWidget* target, QEvent::Type type, QPoint global) {
        const QPoint local = target->mapFromGlobal(global);
        QMouseEvent event(type, QPointF(local), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    PreviewWindow window;
    VignetteCenterControl* control = nullptr;
};

TEST_F(VignetteCenterTest, PickFollowsThePreviewAndFixesOnRelease) {
    QSignalSpy values(control, &ParameterControl::ValueChanged);
    QSignalSpy undo(control, &VignetteCenterControl::AddUndoStep);
    // The click alone sends the middle, before the mouse has moved, and leaves no undo step.
    control->Button()->click();
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values[0][1].toString(), QStringLiteral("0.5 0.5"));  // at once
    EXPECT_EQ(undo.count(), 0);

    QWidget* viewport = window.view->viewport();
    struct Case {
        QPointF scene;
        const char* value;  // nullptr: ignored
    };
    // For (100, 100), 100/400 is 0.25 and 100/300 is 0.333333. At x -100 the fraction is -0.25 and
    // still counts; at -140 it is -0.35, past the limit of a third.
    const Case cases[] = {
        {{0, 0}, "0 0"},
        {{200, 150}, "0.5 0.5"},
        {{-100, 150}, "-0.25 0.5"},
        {{100, 100}, "0.25 0.333333"},
        {{-140, 150}, nullptr},  // more than a third outside
    };
    for (const Case& c : cases) {
        // Counted anew for each case: a valid point adds exactly one value, an ignored one none.
        const int before = int(values.count());
        Mouse(viewport, QEvent::MouseMove, At(c.scene));
        if (!c.value) {
            EXPECT_EQ(values.count(), before);
            continue;
        }
        ASSERT_EQ(values.count(), before + 1) << c.value;
        EXPECT_EQ(values.back()[1].toString(), QLatin1String(c.value));
    }
    // The release sends its own point, 100/400 and 75/300, and brings the one undo step of the
    // whole pick.
    Mouse(viewport, QEvent::MouseButtonRelease, At({100, 75}));
    EXPECT_EQ(values.back()[1].toString(), QStringLiteral("0.25 0.25"));
    EXPECT_EQ(undo.count(), 1);
    EXPECT_FALSE(control->Button()->IsPicking());
}

TEST_F(VignetteCenterTest, ReleaseOnTheButtonGivesTheMiddleAndElsewhereNothing) {
    QSignalSpy values(control, &ParameterControl::ValueChanged);
    QSignalSpy undo(control, &VignetteCenterControl::AddUndoStep);
    control->Button()->click();
    Mouse(control->Button(), QEvent::MouseButtonRelease,
          control->Button()->mapToGlobal(QPoint(3, 3)));
    EXPECT_EQ(values.back()[1].toString(), QStringLiteral("0.5 0.5"));
    EXPECT_EQ(undo.count(), 1);

    control->Button()->click();
    Mouse(window.view->viewport(), QEvent::MouseMove, At({300, 150}));
    // Taken after the click and the move, since both can send values. The release that follows
    // hits the control's corner, neither the button nor the preview, and must add nothing.
    const int sent = int(values.count());
    Mouse(control, QEvent::MouseButtonRelease, control->mapToGlobal(QPoint(1, 1)));
    EXPECT_EQ(values.count(), sent);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(values.back()[1].toString(), QStringLiteral("0.75 0.5"));  // the last live value
}

}  // namespace

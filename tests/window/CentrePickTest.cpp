// Picking the vignette centre in the window's preview with the real pointer: a window with a
// photograph on show and the centre control on a page of its pane, xdotool presses and
// releases, and pointer warps that reach the program as real motion.
#include <QCursor>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "WindowTestSupport.h"
#include "controls/VignetteCenterControl.h"
#include "model/ParameterKeys.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "support/XKeys.h"
#include "tools/SampleFiles.h"
#include "window/ControlLayoutWidget.h"

namespace {

constexpr int kImageWidth = 240;
constexpr int kImageHeight = 160;

// The generic window with one page holding the centre control, as the product's pane has it.
class CentrePickWindow : public FilterWindow {
public:
    using FilterWindow::FilterWindow;
    void BuildParameterTabs() override {
        QWidget* page =
            CreateTabPage(this, QStringLiteral("Vignette"), QStringLiteral("Vignette"), true);
        centre = new VignetteCenterControl(Key::VGce, this, QStringLiteral("Center:"),
                                           QStringLiteral("Pick the centre in the preview"), 0);
        AddControlToPage(this, centre, page, true);
    }
    VignetteCenterControl* centre = nullptr;
};

bool XDo(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

class CentrePickTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const QString path = dir_.filePath(QStringLiteral("photo.jpg"));
        QString error;
        ASSERT_TRUE(WriteSampleImage(path, *MakeSampleScene(kImageWidth, kImageHeight, 1, 0.02),
                                     QByteArray(), 72.0, &error))
            << error.toStdString();
        // OK must never run for real here, whatever the pointer hits.
        SetSaveToFolderQuestionForTesting(
            [](QWidget*, const QList<int>&) { return std::optional<SaveToFolderOptions>(); });
        window_ = std::make_unique<CentrePickWindow>(nullptr, Qt::Window);
        window_->Initialize();
        QCoreApplication::processEvents();
        OpenImages({path});
        window_->setGeometry(20, 20, 1300, 860);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        ASSERT_TRUE(WaitFor([&] {
            return window_->previewScene->sceneRect() == QRectF(0, 0, kImageWidth, kImageHeight);
        }));
        // At 1:1 screen pixels are image pixels, so the points below are exact.
        window_->previewView->ZoomOneToOne();
        QCoreApplication::processEvents();
        centre = static_cast<CentrePickWindow*>(window_.get())->centre;
        ASSERT_NE(centre, nullptr);
        ASSERT_TRUE(WaitFor([&] { return centre->Button()->isVisible(); }));
        Current().insert(Key::VGce, QStringLiteral("0.1 0.9"));
    }

    // The global position of an image point.
    QPoint At(double x, double y) const {
        QGraphicsView* view = window_->previewView;
        return view->viewport()->mapToGlobal(view->mapFromScene(QPointF(x, y)));
    }
    QPoint OnButton() const { return centre->Button()->mapToGlobal(QPoint(8, 8)); }

    static bool MovePointer(const QPoint& global) {
        QCursor::setPos(global);
        return WaitFor([&] { return QCursor::pos() == global; }, 2000);
    }
    // The centre the window holds.
    QString Centre() { return Current().value(Key::VGce).toString(); }
    bool CentreBecomes(const QString& value) {
        return WaitFor([&] { return Centre() == value; }, 2000);
    }
    // A real click on the pick button, which starts picking.
    bool StartPicking() {
        return MovePointer(OnButton()) && XDo({"click", "1"}) &&
               WaitFor([&] { return centre->Button()->IsPicking(); }, 2000);
    }
    bool ReleaseAt(const QPoint& global) {
        return MovePointer(global) && XDo({"mousedown", "1"}) && XDo({"mouseup", "1"}) &&
               WaitFor([&] { return !centre->Button()->IsPicking(); }, 2000);
    }

    VignetteCenterControl* centre = nullptr;
};

TEST_F(CentrePickTest, TheCentreFollowsThePointerOverThePhotographAndIsFixedOnRelease) {
    const qsizetype steps = window_->undoHistory.size();
    ASSERT_TRUE(StartPicking());
    // The click itself puts the centre in the middle, before any move, without an undo step.
    EXPECT_TRUE(CentreBecomes(QStringLiteral("0.5 0.5"))) << Centre().toStdString();
    EXPECT_EQ(window_->undoHistory.size(), steps);

    const struct {
        double x, y;
        const char* value;  // what the centre becomes; nullptr: the move is ignored
    } moves[] = {
        {0, 0, "0 0"},
        {kImageWidth / 2.0, kImageHeight / 2.0, "0.5 0.5"},
        {-kImageWidth / 4.0, kImageHeight / 2.0, "-0.25 0.5"},
        {-kImageWidth * 0.375, kImageHeight / 2.0, nullptr},  // more than a third outside
        {kImageWidth / 3.0, kImageHeight, "0.333333 1"},
    };
    QString last = Centre();
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << "at " << move.x << ", " << move.y);
        ASSERT_TRUE(MovePointer(At(move.x, move.y)));
        if (move.value == nullptr) {
            // The window has handled every event the server sent it, the move included.
            ASSERT_TRUE(HandledEvents(QString::number(window_->winId())));
            EXPECT_EQ(Centre(), last);
            continue;
        }
        EXPECT_TRUE(CentreBecomes(QLatin1String(move.value))) << Centre().toStdString();
        last = Centre();
    }
    EXPECT_EQ(window_->undoHistory.size(), steps);

    ASSERT_TRUE(ReleaseAt(At(kImageWidth / 4.0, kImageHeight / 4.0)));
    EXPECT_EQ(Centre(), QStringLiteral("0.25 0.25"));
    EXPECT_EQ(window_->undoHistory.size(), steps + 1);
    EXPECT_EQ(window_->undoHistory.back().value(Key::VGce).toString(), QStringLiteral("0.25 0.25"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CentrePickTest, AReleaseOnTheButtonGivesTheMiddleAndElsewhereNothing) {
    const qsizetype steps = window_->undoHistory.size();
    ASSERT_TRUE(StartPicking());
    ASSERT_TRUE(MovePointer(At(kImageWidth * 0.75, kImageHeight / 2.0)));
    ASSERT_TRUE(CentreBecomes(QStringLiteral("0.75 0.5")));
    ASSERT_TRUE(ReleaseAt(OnButton()));
    EXPECT_EQ(Centre(), QStringLiteral("0.5 0.5"));
    EXPECT_EQ(window_->undoHistory.size(), steps + 1);

    // Over the OK button: picking ends, the last live value stays, OK is not pressed.
    ASSERT_TRUE(StartPicking());
    ASSERT_TRUE(MovePointer(At(kImageWidth * 0.75, kImageHeight / 2.0)));
    ASSERT_TRUE(CentreBecomes(QStringLiteral("0.75 0.5")));
    int asked = 0;
    SetSaveToFolderQuestionForTesting([&](QWidget*, const QList<int>&) {
        ++asked;
        return std::optional<SaveToFolderOptions>();
    });
    ASSERT_TRUE(ReleaseAt(window_->okButton->mapToGlobal(window_->okButton->rect().center())));
    ASSERT_TRUE(HandledEvents(QString::number(window_->winId())));
    ASSERT_TRUE(RunQueuedTimers());
    EXPECT_EQ(Centre(), QStringLiteral("0.75 0.5"));
    EXPECT_EQ(window_->undoHistory.size(), steps + 1);
    EXPECT_EQ(asked, 0);
}

}  // namespace

// The tone-curve editor of the product's window under the real pointer: xdotool presses and
// releases, pointer warps that reach the program as real motion, and the window's own handling
// of every value the editor sends.
#include <QCursor>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <cmath>

#include "WindowTestSupport.h"
#include "controls/CurveCanvas.h"
#include "controls/ToneCurveControl.h"
#include "controls/VLRollUpControl.h"
#include "model/ParameterKeys.h"
#include "preview/PreviewView.h"
#include "tools/SampleFiles.h"
#include "window/EmulsorDialog.h"

namespace {

bool XDo(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool MovePointer(const QPoint& global) {
    QCursor::setPos(global);
    return WaitFor([&] { return QCursor::pos() == global; }, 2000);
}

// Mean absolute difference of two images of one size, per channel, 0..255.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage p = a.convertToFormat(QImage::Format_RGB32);
    const QImage q = b.convertToFormat(QImage::Format_RGB32);
    if (p.size() != q.size() || p.isNull()) {
        return 255.0;
    }
    double sum = 0;
    for (int y = 0; y < p.height(); ++y) {
        const auto* r = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < p.width(); ++x) {
            sum += std::abs(qRed(r[x]) - qRed(s[x])) + std::abs(qGreen(r[x]) - qGreen(s[x])) +
                   std::abs(qBlue(r[x]) - qBlue(s[x]));
        }
    }
    return sum / (3.0 * p.width() * p.height());
}

class CurveDragTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const QString path = dir_.filePath(QStringLiteral("photo.jpg"));
        QString error;
        ASSERT_TRUE(
            WriteSampleImage(path, *MakeSampleScene(480, 320, 1, 0.02), QByteArray(), 72.0, &error))
            << error.toStdString();
        // OK must never run for real here, whatever the pointer hits.
        SetSaveToFolderQuestionForTesting(
            [](QWidget*, const QList<int>&) { return std::optional<SaveToFolderOptions>(); });
        window_ = std::make_unique<EmulsorDialog>(nullptr, Qt::Window);
        dialog = static_cast<EmulsorDialog*>(window_.get());
        dialog->Initialize();
        QCoreApplication::processEvents();
        OpenImages({path});
        dialog->setGeometry(20, 20, 1500, 940);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        ASSERT_TRUE(Settled());

        editor = dialog->colorToneCurve;
        ASSERT_FALSE(editor->isHidden());
        canvas = editor->Canvas();
        // The curve's page opened and scrolled so that the whole canvas is on screen.
        for (QWidget* up = editor; up != nullptr; up = up->parentWidget()) {
            if (auto* page = qobject_cast<VLRollUpControl*>(up);
                page != nullptr && page->ContentFrame()->isHidden()) {
                page->ShowHideChildren();
            }
        }
        QCoreApplication::processEvents();
        for (QWidget* up = editor; up != nullptr; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(canvas, 0, 0);
            }
        }
        ASSERT_TRUE(
            WaitFor([&] { return canvas->isVisible() && !canvas->visibleRegion().isEmpty(); }));
        ASSERT_EQ(canvas->visibleRegion().boundingRect(), canvas->rect());
    }

    // Every edit restarts the preview, which clears the flag until the new frame is complete.
    bool Settled() {
        return WaitFor([&] { return dialog->previewProcessingDone; }, 20000);
    }

    // The global position of a curve point on the canvas (the normal orientation).
    QPoint At(double x, double y) const {
        const int w = canvas->width();
        const int h = canvas->height();
        return canvas->mapToGlobal(QPoint(int(std::lround(x * w)), int(std::lround(h - y * h))));
    }

    EmulsorDialog* dialog = nullptr;
    ToneCurveControl* editor = nullptr;
    CurveCanvas* canvas = nullptr;
};

TEST_F(CurveDragTest, OneDragOfANewPointEndsWithThatPointSelectedAndThePhotographIntact) {
    ASSERT_FALSE(CurveOrientationFlipped());
    const QImage before = dialog->previewView->viewport()->grab().toImage();

    // Press on the diagonal away from both ends, drag gently up and to the right, let go.
    const qsizetype steps = dialog->undoHistory.size();
    ASSERT_TRUE(MovePointer(At(0.5, 0.5)));
    ASSERT_TRUE(XDo({"mousedown", "1"}));
    ASSERT_TRUE(WaitFor([&] { return editor->Curve().SelectedInput(0) != -1.0f; }, 2000));
    for (int step = 1; step <= 8; ++step) {
        ASSERT_TRUE(MovePointer(At(0.5 + 0.05 * step / 8, 0.5 + 0.1 * step / 8)));
        QTest::qWait(20);
    }
    ASSERT_TRUE(XDo({"mouseup", "1"}));
    // The release ends the drag with one undo step.
    ASSERT_TRUE(WaitFor([&] { return dialog->undoHistory.size() > steps; }, 5000));
    ASSERT_TRUE(RunQueuedTimers());
    EXPECT_EQ(dialog->undoHistory.size(), steps + 1);

    // Exactly the two ends and the user's point, which is still selected and in the boxes.
    const ToneCurve::PointMap& points = editor->Curve().Points(0);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points.begin()->first, 0.0f);
    EXPECT_EQ(points.begin()->second, 0.0f);
    EXPECT_EQ(points.rbegin()->first, 1.0f);
    EXPECT_EQ(points.rbegin()->second, 1.0f);
    const auto [x, y] = *std::next(points.begin());
    EXPECT_NEAR(x, 0.55, 0.015);
    EXPECT_NEAR(y, 0.6, 0.015);
    EXPECT_EQ(editor->Curve().SelectedInput(0), x);
    EXPECT_TRUE(editor->InputBox()->isEnabled());
    EXPECT_TRUE(editor->OutputBox()->isEnabled());
    EXPECT_NEAR(editor->InputBox()->value(), x * 100.0, 1e-3);
    EXPECT_NEAR(editor->OutputBox()->value(), y * 100.0, 1e-3);

    // The window holds what the canvas shows.
    ToneCurveRecord record;
    editor->Curve().ExportPoints(record);
    EXPECT_EQ(Current().value(Key::CErg).toString(), ToneCurve::FormatChannel(record, 0));

    // A gentle lift of the midtones: the preview stays the photograph, a little lighter.
    ASSERT_TRUE(Settled());
    const QImage after = dialog->previewView->viewport()->grab().toImage();
    const double change = MeanDifference(before, after);
    EXPECT_GT(change, 0.5);
    EXPECT_LT(change, 5.0);
}

}  // namespace

// The preview scene over the film filter's real pipelines: the zoom rule, what a pass paints
// without a zoom or an image, the split views on a real render of the sample photograph, one
// message box for a run of failures (never inside a paint pass), and the progress bar of a slow
// pass.
#include <QGraphicsView>
#include <QPainter>
#include <QSignalSpy>

#include "PreviewTestSupport.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"

namespace {

using PreviewSceneTest = PreviewFixture;

QImage PixmapImage(const QPixmap* pixmap) {
    return pixmap->toImage().convertToFormat(QImage::Format_RGB888);
}

bool SameRow(const QImage& shown, int shownX, int shownY, const QImage& expected, int row, int from,
             int to) {
    for (int x = from; x < to; ++x) {
        if (shown.pixel(shownX + x, shownY) != expected.pixel(x, row)) {
            return false;
        }
    }
    return true;
}

TEST_F(PreviewSceneTest, ZoomIsClampedAndKeepsThreePixelsASide) {
    Open(SamplePhotograph(2000, 1500));
    Preview scene(nullptr, source.get());
    QSignalSpy zoomed(&scene, &Preview::CurrentZoomChanged);
    struct Case {
        double request;
        bool changed;
        double stored;
    };
    for (const Case& c : {Case{100, true, 32}, Case{32, false, 32}, Case{0.001, true, 0.01},
                          Case{0.5, true, 0.5}}) {
        EXPECT_EQ(scene.SetZoom(c.request), c.changed) << c.request;
        EXPECT_DOUBLE_EQ(scene.zoom, c.stored) << c.request;
    }
    EXPECT_EQ(zoomed.count(), 3) << "an unchanged zoom emits nothing";

    Open(SamplePhotograph(200, 300));
    Preview narrow(nullptr, source.get());
    EXPECT_TRUE(narrow.SetZoom(0.01));
    EXPECT_DOUBLE_EQ(narrow.zoom, 0.015) << "3 / 200";
    EXPECT_TRUE(narrow.needsSetup);
}

TEST_F(PreviewSceneTest, AnEmptySceneGetsNoInfiniteZoom) {
    // No filter context: no output size, a 0 x 0 scene.
    Preview scene(nullptr, nullptr);
    ASSERT_TRUE(scene.sceneRect().isEmpty());
    EXPECT_TRUE(scene.SetZoom(0.02));
    EXPECT_DOUBLE_EQ(scene.zoom, 0.02);
}

TEST_F(PreviewSceneTest, WithoutZoomNothingIsPaintedAndWithoutImageOnlyTheBackground) {
    Open(SamplePhotograph(300, 200));
    Preview scene(nullptr, source.get());
    QImage canvas(100, 80, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    {
        QPainter painter(&canvas);
        scene.render(&painter, QRectF(0, 0, 100, 80), QRectF(0, 0, 100, 80));
    }
    EXPECT_EQ(canvas.pixelColor(50, 40), QColor(Qt::magenta))
        << "zoom 0 paints not even the background";

    source->RemoveFiles({0});
    scene.SetZoom(1.0);
    ASSERT_TRUE(RunQueuedTimers());
    {
        QPainter painter(&canvas);
        scene.render(&painter, QRectF(0, 0, 100, 80), QRectF(0, 0, 100, 80));
    }
    EXPECT_EQ(canvas.pixelColor(50, 40), QColor(140, 140, 140));
    EXPECT_TRUE(scene.rendererReady);
    EXPECT_FALSE(scene.needsSetup);

    ASSERT_TRUE(RunQueuedTimers());
    QSignalSpy repainted(&scene, &QGraphicsScene::changed);
    scene.rendererReady = false;
    scene.RunFilterStep1();
    // A re-queued step would come after 1 ms, a repaint as a posted event.
    ASSERT_TRUE(RunQueuedTimers(1));
    EXPECT_EQ(repainted.count(), 0) << "no image: the first step neither repaints nor re-queues";
}

TEST_F(PreviewSceneTest, SplitViewsShowTheUnfilteredHalfOfARealRender) {
    Open(SamplePhotograph(150, 101));
    ApplyColourPreset();
    ShownPreview preview(source.get());
    ASSERT_DOUBLE_EQ(preview.scene.zoom, 1.0) << "the fit never enlarges";
    ASSERT_TRUE(preview.Render());
    const QImage filtered = PixmapImage(preview.scene.renderer.CurrentPixmap(QPoint()));
    const QImage unfiltered = PixmapImage(preview.scene.renderer.SourcePixmap(QPoint()));
    ASSERT_EQ(filtered.size(), QSize(150, 101));
    ASSERT_EQ(unfiltered.size(), QSize(150, 101));
    ASSERT_NE(filtered, unfiltered) << "the preset changes the photograph";
    const QPoint o = preview.scene.imageOrigin;
    const QRgb divider = QColor(Qt::gray).rgb();

    struct Case {
        SPLITMODE mode;
        bool beforeFirst;  // the unfiltered part comes first (top or left)
        bool rows;
    };
    for (const Case& c : {Case{HORIZONTAL, true, true}, Case{HORIZONTAL_BA, false, true},
                          Case{VERTICAL, true, false}, Case{VERTICAL_BA, false, false}}) {
        SCOPED_TRACE(SplitModeName(c.mode).toStdString());
        preview.scene.setSplitMode(c.mode);
        const QImage shown = preview.Grab();
        if (c.rows) {
            // Rows 0-49 and 50-100; the divider line lies on row 50.
            for (int y = 0; y < 101; ++y) {
                const bool first = y < 50;
                const QImage& expected = (first == c.beforeFirst) ? unfiltered : filtered;
                if (y == 50) {
                    EXPECT_EQ(shown.pixel(o.x() + 75, o.y() + y), divider);
                    continue;
                }
                EXPECT_TRUE(SameRow(shown, o.x(), o.y() + y, expected, y, 0, 150)) << "row " << y;
            }
        } else {
            // Columns 0-74 and 75-149; the divider on column 75.
            for (int y = 0; y < 101; y += 10) {
                EXPECT_TRUE(SameRow(shown, o.x(), o.y() + y, c.beforeFirst ? unfiltered : filtered,
                                    y, 0, 75))
                    << y;
                EXPECT_TRUE(SameRow(shown, o.x(), o.y() + y, c.beforeFirst ? filtered : unfiltered,
                                    y, 76, 150))
                    << y;
                EXPECT_EQ(shown.pixel(o.x() + 75, o.y() + y), divider);
            }
        }
    }
    preview.scene.setSplitMode(NO_SPLIT);
    const QImage whole = preview.Grab();
    for (int y = 0; y < 101; y += 25) {
        EXPECT_TRUE(SameRow(whole, o.x(), o.y() + y, filtered, y, 0, 150)) << y;
    }
    // The shadow darkens the background just outside the image.
    EXPECT_LT(qGray(whole.pixel(o.x() + 75, o.y() + 101)), 140);
}

TEST_F(PreviewSceneTest, TwoFailuresInARowGiveOneBoxAndOneCount) {
    Open(SamplePhotograph(150, 101));
    Preview scene(nullptr, source.get());
    BoxLog::Instance().whileOpen = [&scene] { scene.showError(PreviewErrorException(-1)); };
    scene.showError(PreviewErrorException(-108));
    EXPECT_EQ(BoxLog::Instance().shown, 1);
    EXPECT_EQ(BoxLog::Instance().lastText,
              "The filter ran out of available memory while rendering the preview image.");
    EXPECT_EQ(UsageCounters().value("PreviewErrorDisplayed"), 1);
    EXPECT_FALSE(scene.errorDialogOpen);
}

TEST_F(PreviewSceneTest, AFailureWhilePaintingOpensItsBoxAfterThePassAndStopsRetrying) {
    Open(SamplePhotograph(150, 101));
    ShownPreview preview(source.get());
    // Out of memory while reading the visible area.
    source->scaledReadResult = VLResult::kOutOfMemory;
    source->sizedReadResult = VLResult::kOutOfMemory;
    preview.scene.GeometryHasChanged();
    preview.view.viewport()->repaint();
    EXPECT_TRUE(preview.scene.errorState);
    EXPECT_EQ(BoxLog::Instance().shown, 0) << "no modal box inside the paint pass";
    ASSERT_TRUE(WaitFor([] { return BoxLog::Instance().shown == 1; }));

    // Unchanged, the next passes paint nothing and read nothing.
    const int reads = source->scaledReads + source->sizedReads;
    preview.view.viewport()->repaint();
    ASSERT_TRUE(RunQueuedTimers());
    EXPECT_EQ(source->scaledReads + source->sizedReads, reads);
    EXPECT_EQ(BoxLog::Instance().shown, 1);

    // A parameter change resumes rendering.
    source->scaledReadResult = VLResult::kSuccess;
    source->sizedReadResult = VLResult::kSuccess;
    GeneralFilter::Instance()->CurrentParameters().insert(987654, QVariant(1));
    preview.view.viewport()->repaint();
    EXPECT_FALSE(preview.scene.errorState);
    EXPECT_GT(source->scaledReads + source->sizedReads, reads);
}

}  // namespace

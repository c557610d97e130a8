// The strip's thumbnails: the pane metrics, fitting a thumbnail into the strip's cell, the order
// of the renders after an edit and around view changes, files that can no longer be read or
// converted, and 16-bit files.
#include <cmath>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QTest>

#include "WindowTestSupport.h"
#include "app/AppTestSupport.h"
#include "app/ScreenMetrics.h"
#include "imaging/core/PixelConversion.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/Preview.h"
#include "tools/SampleFiles.h"
#include "window/PaneMetrics.h"

namespace {

// A window that sizes its pane by the screen and lays out roll-up sections, and notes which
// images got a new thumbnail record, in order.
class RecordingWindow : public FilterWindow {
public:
    using FilterWindow::FilterWindow;
    int LayoutType() override { return 2; }
    // Takes the width from the screen's resolution, so the test can steer it with
    // SetScreenDpiForTesting; the base class goes by the font.
    int ParameterPaneWidth() override { return ScreenParameterPaneWidth(); }
    // Notes the id and then passes the record on, so the window still keeps it as it would without
    // the recording.
    void StoreBatchThumbnail(int id, const BatchThumbnailRecord& record) override {
        stored.append(id);
        FilterWindow::StoreBatchThumbnail(id, record);
    }
    // Repeats are kept: an image rendered twice appears twice, which lets a test count renders as
    // well as check their order.
    QList<int> stored;
};

// The width moves in steps: 72 and 96 dpi share 290, and one dpi more already gives 310.
TEST(PaneMetrics, ThePaneWidthFollowsTheScreensResolution) {
    struct Case {
        int dpi, pane;
    } cases[] = {{72, 290}, {96, 290}, {97, 310}, {120, 310}, {144, 370}, {192, 610}};
    for (const Case& c : cases) {
        EXPECT_EQ(ParameterPaneWidthForDpi(c.dpi), c.pane) << c.dpi;
    }
}

TEST(PaneMetrics, TheWidthsDeriveFromThePaneWidthOfTheScreen) {
    // The margins are counted in average characters of the default font, so the expected values
    // are derived from it here instead of being fixed numbers.
    const int c = QFontMetrics(QFont()).averageCharWidth();
    RecordingWindow window(nullptr, Qt::Window);
    for (const int dpi : {96, 120, 144}) {
        SetScreenDpiForTesting(dpi);
        const int pane = ParameterPaneWidthForDpi(dpi);
        EXPECT_EQ(window.ParameterPaneWidth(), pane) << dpi;
        EXPECT_EQ(window.PaneMargin(), 2 * c);
        EXPECT_EQ(window.ControlWidth(), static_cast<int>(pane * 0.7)) << dpi;
        EXPECT_EQ(window.LabelWidth(), pane - 2 * c) << dpi;
    }
    // Replaces the loop's last setting of 144, so neither the generic window below nor a later
    // test is measured with it.
    SetScreenDpiForTesting(0);
    // The generic window goes by the font alone, whatever the screen.
    FilterWindow generic(nullptr, Qt::Window);
    // With an average character of 7 pixels the pane would be 21 * 7 + 280 = 427 wide and the
    // control 341, as 341.6 is cut off, not rounded.
    EXPECT_EQ(generic.ParameterPaneWidth(), 21 * c + 280);
    EXPECT_EQ(generic.ControlWidth(), static_cast<int>((21 * c + 280) * 0.8));
}

// Nine tenths of a 75 pixel cell is 67.5, so a 60 by 40 image is scaled by 67.5 / 60 = 1.125 to
// 67.5 by 45, rounded to 68 by 45. The line's height of 0.0675 would round to 0 and is raised to
// 1. In the smallest cell the full 10 pixels are used, not nine tenths of them: 10 / 60 makes the
// height 6.67, rounded to 7.
TEST(BatchThumbnailGeometry, FitsNineTenthsOfTheCellRoundingEachEdge) {
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    struct Case {
        QSize image, cell;
        int width, height;
        double scale;
    } cases[] = {
        {{60, 40}, {75, 75}, 68, 45, 1.125},            // enlarged; 67.5 rounds up
        {{6000, 4000}, {75, 75}, 68, 45, 67.5 / 6000},  // a photograph
        {{40, 60}, {75, 75}, 45, 68, 1.125},            // upright
        {{1000, 1}, {75, 75}, 68, 1, 67.5 / 1000},      // a line keeps one pixel
        {{60, 40}, {5, 5}, 10, 7, 10.0 / 60},           // the cell counts as at least 10
    };
    for (const Case& c : cases) {
        PixelRect thumbnail;
        PixelRect display;
        double scale = 0.0;
        BatchThumbnailGeometry(*filter, c.image, c.cell, ParameterSet(), thumbnail, display, scale);
        EXPECT_EQ(thumbnail, PixelRect(0, 0, c.width, c.height)) << c.image.width();
        EXPECT_EQ(display, thumbnail);
        EXPECT_DOUBLE_EQ(scale, c.scale) << c.image.width();
    }
}

class BatchThumbnailTest : public WindowTest {
protected:
    // The fixture owns the window; the pointer returned is only a view of it and ends with
    // DropWindow or the next call. Call this before OpenImages, so that no image is open before
    // the timer is stopped.
    RecordingWindow* MakeRecordingWindow() {
        window_ = std::make_unique<RecordingWindow>(nullptr, Qt::Window);
        window_->Initialize();
        QCoreApplication::processEvents();
        // The test paces by hand, and says itself when the preview has finished a pass.
        window_->redrawTimer.stop();
        if (window_->previewScene != nullptr) {
            QObject::disconnect(window_->previewScene, &Preview::PreviewProcessingDone,
                                window_.get(), nullptr);
        }
        // The window asks the fixture for the time. No test here moves now_, so to the window no
        // time passes between two ticks.
        window_->pacingClock = [this] { return now_; };
        return static_cast<RecordingWindow*>(window_.get());
    }
    // Each call takes one image off the queue, and a negative id means it is empty. Afterwards
    // only what the test queues itself can render.
    void DrainPending() {
        while (window_->batchStrip->TakeNextPending() >= 0) {
        }
    }
    // Finds the row by the image's id, which is not its position; -1 means the image has left the
    // strip.
    int Row(int id) const {
        for (int row = 0; row < window_->batchStrip->count(); ++row) {
            if (window_->batchStrip->item(row)->data(MultipleThumbnailsWidget::kIdRole).toInt() ==
                id) {
                return row;
            }
        }
        return -1;
    }
    // The key changes when the icon is replaced, so comparing it before and after shows whether a
    // new thumbnail arrived. The image must still be in the strip.
    qint64 IconKey(int id) const { return window_->batchStrip->item(Row(id))->icon().cacheKey(); }
    // A landscape image's thumbnail in the strip's cell as it is sized now: its width fills 0.9
    // of the cell, each edge rounded half up.
    PixelRect LandscapeThumbnail(int width, int height, double* scale = nullptr) const {
        // With a strip edge of 75, a 64 by 48 image gets 67.5 / 64 = 1.0547, which makes 67.5 by
        // 50.6 and so 68 by 51.
        const double s = 0.9 * window_->batchStrip->ItemEdge() / width;
        if (scale != nullptr) {
            *scale = s;
        }
        return PixelRect(0, 0, static_cast<int>(std::floor(width * s + 0.5)),
                         static_cast<int>(std::floor(height * s + 0.5)));
    }

    qint64 now_ = 100000;
};

// The current row is 2, and rows 0 and 3 are selected with it; row 1 stays out, to show that only
// selected images are queued.
TEST_F(BatchThumbnailTest, AnEditQueuesTheSelectedImagesAndTheNearestRowRendersFirst) {
    RecordingWindow* window = MakeRecordingWindow();
    const QList<int> ids = OpenImages(WriteImages(4, QStringLiteral("jpg")));
    window->batchStrip->SetCurrentIndex(2, QItemSelectionModel::ClearAndSelect, true, false, true);
    ASSERT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == ids.at(2); }));
    for (const int row : {0, 3}) {
        window->batchStrip->item(row)->setSelected(true);
    }
    // Opening the images may have queued them all; emptying the queue leaves only what the edit
    // adds.
    DrainPending();
    const qint64 before = IconKey(ids.at(0));
    window->OnUIParameterChanged(Key::CFfd, 30);

    // Nothing renders before the preview has finished its pass.
    window->TriggerRedraw(1);
    EXPECT_TRUE(window->stored.isEmpty());
    // Set by hand because the signal that reports a finished preview was disconnected when the
    // window was made.
    window->previewProcessingDone = true;
    window->TriggerRedraw(1);
    EXPECT_EQ(window->stored, QList<int>{ids.at(2)});
    // A view change stops the thumbnails until the preview has rendered again.
    window->TriggerRedraw(2);
    window->TriggerRedraw(1);
    window->TriggerRedraw(1);
    EXPECT_EQ(window->stored, QList<int>{ids.at(2)});
    window->previewProcessingDone = true;
    // Row 3 is one step from the current row and row 0 two steps, so row 3 comes first. Three
    // ticks are more than the two renders need.
    window->TriggerRedraw(1);
    window->TriggerRedraw(1);
    window->TriggerRedraw(1);
    EXPECT_EQ(window->stored, (QList<int>{ids.at(2), ids.at(3), ids.at(0)}));
    EXPECT_NE(IconKey(ids.at(0)), before);

    // Each record keeps the image scaled into the cell, so the next render of the same file
    // reads it no more.
    const BatchThumbnailRecord record = window->BatchThumbnail(ids.at(0));
    ASSERT_FALSE(record.IsEmpty());
    double scale = 0.0;
    // The stored source has the thumbnail's size, while imageBounds keeps the full 64 by 48.
    EXPECT_EQ(record.source->Bounds(), LandscapeThumbnail(64, 48, &scale));
    EXPECT_EQ(record.imageBounds, PixelRect(0, 0, 64, 48));
    EXPECT_DOUBLE_EQ(record.scale, scale);
    EXPECT_TRUE(window->BatchThumbnail(ids.at(1)).IsEmpty());  // not selected, not rendered
    // With the file gone, a fourth stored record can only come from the image kept in the earlier
    // one. Had the file been read again, the image would have left the batch, as in the
    // missing-file test below.
    QFile::remove(adapter_.FilePath(ids.at(0)));
    window->batchStrip->QueueThumbnail(ids.at(0));
    window->RefreshBatchThumbnail();
    EXPECT_EQ(window->stored.size(), 4);
    EXPECT_TRUE(adapter_.FileIds().contains(ids.at(0)));
    EXPECT_FALSE(window->lowPriorityAbort.aborted);
}

TEST_F(BatchThumbnailTest, NothingRendersForASingleImageOrThePlugin) {
    RecordingWindow* window = MakeRecordingWindow();
    OpenImages(WriteImages(1, QStringLiteral("jpg")));
    window->RefreshBatchThumbnail();
    EXPECT_TRUE(window->stored.isEmpty());
    // The first window goes before the host kind changes, so the next one is built under the new
    // kind from the start.
    DropWindow();

    adapter_.SetHostKind(3);
    window = MakeRecordingWindow();
    // Two images, so the single-image rule cannot be the reason that nothing renders.
    OpenImages(WriteImages(2, QStringLiteral("tif")));
    window->RefreshBatchThumbnail();
    EXPECT_TRUE(window->stored.isEmpty());
}

TEST_F(BatchThumbnailTest, AFileGoneFromDiskLeavesTheBatchWithOneWarning) {
    RecordingWindow* window = MakeRecordingWindow();
    const QList<int> ids = OpenImages(WriteImages(3, QStringLiteral("jpg")));
    // The image on show is row 1 and the file to vanish is row 2, so removing it should neither
    // change the current image nor shift its row.
    window->batchStrip->SetCurrentIndex(1, QItemSelectionModel::ClearAndSelect, true, false, true);
    ASSERT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == ids.at(1); }));
    DrainPending();
    ASSERT_TRUE(QFile::remove(adapter_.FilePath(ids.at(2))));
    window->batchStrip->QueueThumbnail(ids.at(2));
    // In place before the refresh, so the warning is recorded in its entries and can be counted.
    ScopedRecordingPrompt prompt;
    window->RefreshBatchThumbnail();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt->entries.size(), 1);
    EXPECT_EQ(adapter_.FileIds(), (QList<int>{ids.at(0), ids.at(1)}));
    EXPECT_EQ(window->batchStrip->count(), 2);
    EXPECT_EQ(Row(ids.at(2)), -1);
    // The image on show stays on show.
    EXPECT_EQ(adapter_.CurrentFileIndex(), ids.at(1));
    EXPECT_EQ(window->batchStrip->currentRow(), 1);
}

TEST_F(BatchThumbnailTest, SixteenBitFilesRenderFromAnEightBitCopy) {
    const QString path = dir_.filePath(QStringLiteral("deep.tif"));
    QString error;
    ASSERT_TRUE(
        WriteSampleImage(path, *MakeSampleScene(40, 30, 2, 0.05), QByteArray(), 72.0, &error))
        << error.toStdString();
    RecordingWindow* window = MakeRecordingWindow();
    // The second image is there because a single one gets no thumbnail; the deep file comes first
    // and so has the first id.
    const QList<int> ids = OpenImages({path, WriteImages(1, QStringLiteral("jpg")).first()});

    ::PixelLayout layout;
    const std::shared_ptr<VLImageBuffer> wide = adapter_.LoadFileViaImageIO(ids.at(0), layout);
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->bytesPerSample, 2);
    std::shared_ptr<Image<unsigned char>> narrow;
    ASSERT_EQ(LoadBatchImage(adapter_, ids.at(0), narrow), BatchImageLoad::kLoaded);
    ASSERT_EQ(narrow->Bounds(), wide->bounds);
    EXPECT_EQ(narrow->buffer.bytesPerSample, 1);
    int mismatches = 0;
    for (int y = 0; y < 30; ++y) {
        const auto* from = reinterpret_cast<const unsigned short*>(wide->PixelAddress(0, y));
        for (int x = 0; x < 40 * 3; ++x) {
            // The 16-bit samples run from 0 to 32768, which maps to 255. Adding 16384, half of the
            // divisor, rounds to nearest: 16384 becomes 128, 64 becomes 0 and 65 becomes 1.
            // Mismatches are counted so that a wrong conversion gives one failure rather than up
            // to 3600.
            mismatches += narrow->Row(y)[x] != ((from[x] * 255u + 16384u) >> 15) ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatches, 0);

    DrainPending();
    // Queued alone after the drain, so the refresh has just this image to render.
    window->batchStrip->QueueThumbnail(ids.at(0));
    const qint64 before = IconKey(ids.at(0));
    window->RefreshBatchThumbnail();
    ASSERT_EQ(window->stored, QList<int>{ids.at(0)});
    const BatchThumbnailRecord record = window->BatchThumbnail(ids.at(0));
    ASSERT_FALSE(record.IsEmpty());
    EXPECT_EQ(record.source->buffer.bytesPerSample, 1);
    EXPECT_EQ(record.source->Bounds(), LandscapeThumbnail(40, 30));
    EXPECT_NE(IconKey(ids.at(0)), before);
}

TEST_F(BatchThumbnailTest, AnImageWithoutMemoryForItsCopyStaysWithoutAThumbnail) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator aborts on impossible allocations";
#endif
    RecordingWindow* window = MakeRecordingWindow();
    const QList<int> ids = OpenImages(WriteImages(2, QStringLiteral("tif")));
    // A 16-bit picture whose 8-bit copy would take 300 TB.
    static unsigned short pixels[3] = {};
    adapter_.loadViaImageIO = [&](int id, ::PixelLayout& layout) {
        if (id != ids.at(1)) {
            return std::shared_ptr<VLImageBuffer>();
        }
        layout = ::PixelLayout(::PixelLayout::kModeRGB, 3, false);
        // 100,000,000 by 1,000,000 pixels with three one-byte channels make 3 * 10^14 bytes for
        // the copy. The row stride of 600,000,000 is the width times three channels times two
        // bytes. Only three samples really exist, so the load has to give up before it reads any
        // pixels.
        return std::make_shared<VLImageBuffer>(reinterpret_cast<unsigned char*>(pixels), 600000000,
                                               2, 3, PixelRect(0, 0, 100000000, 1000000));
    };
    std::shared_ptr<Image<unsigned char>> image;
    // Lack of memory has a result of its own, so the caller can tell it from a file that is gone.
    EXPECT_EQ(LoadBatchImage(adapter_, ids.at(1), image), BatchImageLoad::kNoMemory);
    EXPECT_FALSE(image);

    DrainPending();
    window->batchStrip->QueueThumbnail(ids.at(1));
    const qint64 before = IconKey(ids.at(1));
    ScopedRecordingPrompt prompt;
    window->RefreshBatchThumbnail();
    // Unlike a missing file, this image stays in the batch and in the strip, keeps its old icon
    // and raises no prompt.
    EXPECT_EQ(adapter_.FileIds(), ids);
    EXPECT_EQ(window->batchStrip->count(), 2);
    EXPECT_TRUE(window->stored.isEmpty());
    EXPECT_EQ(IconKey(ids.at(1)), before);
    EXPECT_TRUE(prompt->entries.isEmpty());
    // Not queued again by itself: the next tick has nothing to do.
    EXPECT_EQ(window->batchStrip->TakeNextPending(), -1);
}

}  // namespace

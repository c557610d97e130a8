// The preview pacing on a fake clock: the two render steps after a view change or a rerun
// request, the aborts of a burst of view changes and the batch thumbnails after a finished pass.
#include <QString>

#include "WindowTestSupport.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"

namespace {

class CountingWindow : public FilterWindow {
public:
    using FilterWindow::FilterWindow;
    int refreshes = 0;
    void RefreshBatchThumbnail() override { ++refreshes; }
};

class PacingTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window_ = std::make_unique<CountingWindow>(nullptr, Qt::Window);
        window_->Initialize();
        window_->redrawTimer.stop();  // the test ticks by hand
        // Any view change of the window's start lies a second back.
        now_ = window_->pacingClock() + 1000;
        window_->pacingClock = [this] { return now_; };
        Record(&FilterWindow::FilterStep1, [this] { events_ += '1'; });
        Record(&FilterWindow::FilterStep2, [this] { events_ += '2'; });
        Record(&FilterWindow::rerunFilterComingSoon, [this] { events_ += 'a'; });
        // The start's own render goes out first.
        TickUntil(now_ + 1000);
        events_.clear();
    }
    void Record(void (FilterWindow::*signal)(), const std::function<void()>& slot) {
        QObject::connect(window_.get(), signal, window_.get(), slot);
    }
    // Ticks every 10 ms until `until`, the way the window's timer does.
    void TickUntil(qint64 until) {
        while (now_ + 10 <= until) {
            now_ += 10;
            window_->TriggerRedraw(1);
        }
    }
    int Refreshes() { return static_cast<CountingWindow*>(window_.get())->refreshes; }

    qint64 now_ = 0;
    QString events_;
};

TEST_F(PacingTest, NoChangeNoStep) {
    // Both steps count as sent in a new window, however long it runs.
    CountingWindow fresh(nullptr, Qt::Window);
    fresh.redrawTimer.stop();
    fresh.pacingClock = [this] { return now_; };
    int steps = 0;
    QObject::connect(&fresh, &FilterWindow::FilterStep1, &fresh, [&] { ++steps; });
    QObject::connect(&fresh, &FilterWindow::FilterStep2, &fresh, [&] { ++steps; });
    for (int tick = 0; tick < 500; ++tick) {
        now_ += 10;
        fresh.TriggerRedraw(1);
    }
    EXPECT_EQ(steps, 0);
    // Once the start's render was sent, the window stays quiet until the next change.
    TickUntil(now_ + 5000);
    EXPECT_EQ(events_, QString());
}

TEST_F(PacingTest, ViewChangesWithin10MsAbortOnceAndRenderAfterTheLast) {
    window_->TriggerRedraw(2);
    now_ += 5;
    window_->TriggerRedraw(2);
    EXPECT_EQ(events_, QStringLiteral("a"));
    now_ += 9;
    window_->TriggerRedraw(1);
    EXPECT_EQ(events_, QStringLiteral("a"));  // 9 ms of calm
    now_ += 1;
    window_->TriggerRedraw(1);
    EXPECT_EQ(events_, QStringLiteral("a1"));
    now_ += 489;
    window_->TriggerRedraw(1);
    EXPECT_EQ(events_, QStringLiteral("a1"));  // 499 ms
    now_ += 1;
    window_->TriggerRedraw(1);
    EXPECT_EQ(events_, QStringLiteral("a12"));  // 500 ms after the last change
    TickUntil(now_ + 1000);
    EXPECT_EQ(events_, QStringLiteral("a12"));  // each step once per change
}

TEST_F(PacingTest, ViewChanges20MsApartAbortTwice) {
    window_->TriggerRedraw(2);
    now_ += 20;
    window_->TriggerRedraw(2);
    EXPECT_EQ(events_, QStringLiteral("aa"));
}

TEST_F(PacingTest, ARerunLongAfterTheViewChangeSendsBothStepsInOneTickWithoutAbort) {
    window_->TriggerRedraw(2);
    TickUntil(now_ + 600);
    events_.clear();
    now_ += 2000;
    window_->TriggerRedraw(3);
    EXPECT_EQ(events_, QString());
    window_->TriggerRedraw(1);
    EXPECT_EQ(events_, QStringLiteral("12"));
}

TEST_F(PacingTest, BeforeAnyViewChangeTheClockCountsAsExpired) {
    window_->redrawClockStart = -1;  // as constructed
    window_->TriggerRedraw(3);
    window_->TriggerRedraw(1);
    EXPECT_EQ(events_, QStringLiteral("12"));
    events_.clear();
    window_->redrawClockStart = -1;
    window_->TriggerRedraw(2);  // the first view change aborts
    EXPECT_EQ(events_, QStringLiteral("a"));
}

TEST_F(PacingTest, ARerunRestartsAStoppedTimerAndKeepsTheClock) {
    window_->TriggerRedraw(2);
    now_ += 8;
    ASSERT_FALSE(window_->redrawTimer.isActive());
    window_->TriggerRedraw(3);
    EXPECT_TRUE(window_->redrawTimer.isActive());
    window_->redrawTimer.stop();
    now_ += 2;  // 10 ms after the view change, not after the rerun
    window_->TriggerRedraw(1);
    EXPECT_EQ(events_, QStringLiteral("a1"));
}

TEST_F(PacingTest, UnknownReasonsDoNothing) {
    window_->TriggerRedraw(0);
    window_->TriggerRedraw(7);
    EXPECT_FALSE(window_->redrawTimer.isActive());
    TickUntil(now_ + 1000);
    EXPECT_EQ(events_, QString());
}

TEST_F(PacingTest, AFinishedPassRefreshesThumbnailsUntilTheViewChanges) {
    window_->TriggerRedraw(2);
    TickUntil(now_ + 600);
    emit window_->previewScene->PreviewProcessingDone();
    window_->TriggerRedraw(1);
    window_->TriggerRedraw(1);
    EXPECT_EQ(Refreshes(), 2);
    window_->TriggerRedraw(2);
    TickUntil(now_ + 100);
    EXPECT_EQ(Refreshes(), 2);
}

// A finished pyramid restarts the preview only when it would change what the preview shows: the
// view's zoom (a fitted view is fitted anew) or the pixels the passes read.
TEST_F(PacingTest, ANewPyramidRestartsThePreviewOnlyWhenItChangesTheView) {
    window_->previewView->ZoomFit();
    TickUntil(now_ + 1000);
    events_.clear();
    emit adapter_.ImagePyramidDone();
    TickUntil(now_ + 1000);
    EXPECT_EQ(events_, QString());

    window_->previewView->ZoomOneToOne();
    TickUntil(now_ + 1000);
    events_.clear();
    emit adapter_.ImagePyramidDone();
    TickUntil(now_ + 1000);
    EXPECT_EQ(events_, QStringLiteral("a12"));
}

}  // namespace

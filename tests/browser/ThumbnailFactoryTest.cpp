// The thumbnail renderer on the sample photograph: placeholders, the order and dropping of
// requests, aborts, vanished clients, and requests that find no image.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/StandaloneHostAdapter.h"
#include "browser/ThumbnailFactory.h"
#include "browser/support/BrowserTestSupport.h"
#include "model/FilterFactory.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"

namespace {

// Records what it receives into a log shared by several clients.
class RecordingClient : public FactoryClient {
public:
    RecordingClient(QString name, QStringList* log) : name_(std::move(name)), log_(log) {}
    void ReceiveThumbnail(const QPixmap& pixmap) override {
        log_->append(name_);
        last = pixmap;
    }
    QPixmap last;

private:
    QString name_;
    QStringList* log_;
};

class ThumbnailFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureBrowserApplication();
        factory_ = ThumbnailFactory::Instance();
        factory_->ResetCache();
        factory_->SetPresetReader([this](const QString& key, ParameterSet&) { read_.append(key); });
    }
    void TearDown() override {
        factory_->SetPresetReader({});
        factory_->ResetCache();
        factory_->aborted = false;
    }
    // Runs event-loop turns until the queue is worked off.
    void Drain() {
        ASSERT_TRUE(WaitFor([this] { return factory_->QueuedRequests() == 0 && !factory_->busy; }));
        QCoreApplication::processEvents();
    }

    ThumbnailFactory* factory_ = nullptr;
    QStringList read_;
    QStringList log_;
};

TEST_F(ThumbnailFactoryTest, WithoutAnImageAGreyPlaceholderAndNothingQueued) {
    CloseImages();
    RecordingClient client("A", &log_);
    const QPixmap placeholder = factory_->RequestThumbnail(&client, ">/a.f1s", QSize(80, 60));
    EXPECT_EQ(placeholder.size(), QSize(80, 60));
    EXPECT_EQ(placeholder.toImage().pixelColor(40, 30), QColor(Qt::lightGray));
    EXPECT_EQ(factory_->QueuedRequests(), 0);
    Drain();
    EXPECT_TRUE(log_.isEmpty());
    EXPECT_TRUE(read_.isEmpty());
}

TEST_F(ThumbnailFactoryTest, NewestFirstOneClientOneRequestOneRenderPerTurn) {
    ASSERT_TRUE(OpenSamplePhotograph());
    RecordingClient a("A", &log_);
    RecordingClient b("B", &log_);
    RecordingClient c("C", &log_);
    const QPixmap shown = factory_->RequestThumbnail(&a, ">/old.f1s", QSize(90, 60));
    // The placeholder at once: the unfiltered photograph, not grey.
    EXPECT_EQ(shown.size(), QSize(90, 60));
    EXPECT_NE(shown.toImage().pixelColor(45, 30), QColor(Qt::lightGray));
    factory_->RequestThumbnail(&a, ">/a.f1s", QSize(90, 60));  // drops A's older request
    factory_->RequestThumbnail(&b, ">/b.f1s", QSize(90, 60));
    factory_->RequestThumbnail(&c, ">/c.f1s", QSize(90, 60));
    EXPECT_EQ(factory_->QueuedRequests(), 3);

    // One render per turn: after one turn exactly one request has gone.
    const int before = factory_->RendersDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(factory_->RendersDone() - before, 1);
    Drain();
    EXPECT_EQ(log_, QStringList({"C", "B", "A"}));
    EXPECT_EQ(read_, QStringList({">/c.f1s", ">/b.f1s", ">/a.f1s"}));
    EXPECT_EQ(a.last.size(), QSize(90, 60));
}

TEST_F(ThumbnailFactoryTest, AnAbortDrainsTheQueueWithoutOutput) {
    ASSERT_TRUE(OpenSamplePhotograph());
    RecordingClient a("A", &log_);
    RecordingClient b("B", &log_);
    RecordingClient c("C", &log_);
    for (RecordingClient* client : {&a, &b, &c}) {
        factory_->RequestThumbnail(client, ">/x.f1s", QSize(60, 40));
    }
    factory_->aborted = true;
    Drain();
    EXPECT_EQ(factory_->QueuedRequests(), 0);
    EXPECT_TRUE(log_.isEmpty());
    EXPECT_TRUE(read_.isEmpty());
}

TEST_F(ThumbnailFactoryTest, ADestroyedClientReceivesNothing) {
    ASSERT_TRUE(OpenSamplePhotograph());
    RecordingClient kept("kept", &log_);
    auto gone = std::make_unique<RecordingClient>("gone", &log_);
    factory_->RequestThumbnail(&kept, ">/k.f1s", QSize(60, 40));
    factory_->RequestThumbnail(gone.get(), ">/g.f1s", QSize(60, 40));
    gone.reset();
    Drain();
    EXPECT_EQ(log_, QStringList({"kept"}));
}

// A request that finds no current image when its turn comes would render from a stale source
// at a zoom divided by a zero width: it is dropped.
TEST_F(ThumbnailFactoryTest, ARequestMetWithNoImageIsDropped) {
    ASSERT_TRUE(OpenSamplePhotograph());
    RecordingClient a("A", &log_);
    factory_->RequestThumbnail(&a, ">/a.f1s", QSize(60, 40));
    CloseImages();
    Drain();
    EXPECT_TRUE(log_.isEmpty());
    EXPECT_FALSE(factory_->busy);
    EXPECT_TRUE(read_.isEmpty());
}

TEST_F(ThumbnailFactoryTest, ResetCacheEmptiesTheQueueAndClearsTheAbort) {
    ASSERT_TRUE(OpenSamplePhotograph());
    RecordingClient a("A", &log_);
    factory_->RequestThumbnail(&a, ">/a.f1s", QSize(60, 40));
    factory_->aborted = true;
    factory_->ResetCache();
    EXPECT_EQ(factory_->QueuedRequests(), 0);
    EXPECT_FALSE(factory_->aborted);
    factory_->RequestThumbnail(&a, ">/b.f1s", QSize(60, 40));
    Drain();
    EXPECT_EQ(log_, QStringList({"A"}));
}

// The process runs one final render at a time. A request whose turn comes while another one
// runs (a strip thumbnail, whose nested event loop turns the factory's timer) waits for it
// instead of being refused and lost.
TEST_F(ThumbnailFactoryTest, ARequestMadeDuringAnotherFinalRenderIsRenderedAfterIt) {
    ASSERT_TRUE(OpenSamplePhotograph());
    RecordingClient a("A", &log_);
    // The first turn of the event loop comes inside the other render's nested loop.
    bool asked = false;
    QTimer::singleShot(0, [&] {
        asked = FinalRenderRunning();
        factory_->RequestThumbnail(&a, ">/a.f1s", QSize(90, 60));
        QTest::qWait(100);  // many turns while the other render runs
    });
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    ParameterSet parameters;
    filter->FillDefaultParameters(parameters);
    const PixelRect bounds(0, 0, 6000, 4000);
    auto input = std::make_shared<VLImageBuffer>(bounds, 1, 3);
    auto output = std::make_shared<VLImageBuffer>(bounds, 1, 3);
    RenderJob other(nullptr, nullptr, filter, 1.0, true, parameters, false, false,
                    PixelLayout(PixelLayout::kModeRGB, 3, false), bounds, bounds, bounds, 1, 4,
                    input, output, nullptr, nullptr);
    ASSERT_EQ(RenderFinalImage(other), VLResult::kSuccess);
    ASSERT_TRUE(asked) << "the timer did not fire inside the other render";
    Drain();
    EXPECT_EQ(log_, QStringList({"A"}));
}

// The factory outlives the application: at quit it lets go of its pixmaps, queue and timer.
TEST_F(ThumbnailFactoryTest, QuittingReleasesThePixmapsAndTheQueue) {
    ASSERT_TRUE(OpenSamplePhotograph());
    RecordingClient a("A", &log_);
    EXPECT_FALSE(factory_->RequestThumbnail(&a, ">/a.f1s", QSize(60, 40)).isNull());
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    EXPECT_EQ(factory_->QueuedRequests(), 0);
    EXPECT_TRUE(factory_->CurrentPixmap().isNull());
    QCoreApplication::processEvents();
    EXPECT_TRUE(log_.isEmpty());
}

}  // namespace

#include "PreviewTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include "model/SettingFile.h"
#include "resources/EmulsorResources.h"
#include "system/ProductInfo.h"

QApplication& PreviewApp() {
    static int argc = 1;
    static char name[] = "test_preview";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        auto* created = new QApplication(argc, argv);
        InstallEmulsorPipelines();
        InitEmulsorResources();
        return created;
    }();
    return *app;
}

BoxLog& BoxLog::Instance() {
    static BoxLog log;
    return log;
}

namespace {

void RecordBox(const QString& title, const QString& text) {
    BoxLog& log = BoxLog::Instance();
    ++log.shown;
    log.lastTitle = title;
    log.lastText = text;
    if (log.whileOpen) {
        const auto run = std::move(log.whileOpen);
        log.whileOpen = nullptr;
        run();
    }
}

}  // namespace

void PreviewFixture::SetUp() {
    PreviewApp();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    TestStore()->clear();
    UsageCounters().clear();
    UiStateValues().clear();
    BoxLog::Instance() = BoxLog();
    SetPreviewCriticalBoxForTesting(&RecordBox);
}

void PreviewFixture::TearDown() {
    DestroyGeneralFilter(context);
    context = nullptr;
    source.reset();
    SetPreviewCriticalBoxForTesting(nullptr);
}

void PreviewFixture::Open(std::shared_ptr<Image<unsigned char>> picture) {
    DestroyGeneralFilter(context);
    source = std::make_unique<MemoryImageSource>(std::move(picture));
    context = CreateGeneralFilter(source.get(), 0);
    ASSERT_NE(context, nullptr);
    GeneralFilter::Instance()->GetFilter()->FillDefaultParameters(
        GeneralFilter::Instance()->CurrentParameters());
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
    return true;
}

bool RunQueuedTimers(int intervalMs, int timeoutMs) {
    bool ran = false;
    QTimer::singleShot(intervalMs, Qt::PreciseTimer, [&ran] { ran = true; });
    return WaitFor([&ran] { return ran; }, timeoutMs);
}

std::unique_ptr<QSettings> TestStore() {
    return std::make_unique<QSettings>(CompanyName(), ProductNameWithVersion());
}

void PreviewFixture::ApplyColourPreset() {
    ParameterSet preset;
    ASSERT_TRUE(ReadSettingFile(
        QStringLiteral(EMULSOR_BINARY_DIR
                       "/share/Velmora/Emulsor 5/Emulsor/Cinema__Blockbuster Grade.f1s"),
        preset));
    ASSERT_EQ(GeneralFilter::Instance()->ApplyHostParameters(preset), VLResult::kSuccess);
}

ShownPreview::ShownPreview(IHostAdapter* source, QSize size)
    : scene(nullptr, source), view(source, &scene) {
    QObject::connect(&scene, &Preview::CurrentRectangleChanged,
                     [this](QRectF r) { footprint = r; });
    view.resize(size);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
}

bool ShownPreview::Render(bool setUpPass) {
    QSignalSpy done(&scene, &Preview::PreviewProcessingDone);
    if (setUpPass) {
        view.viewport()->repaint();
    }
    scene.RunFilterStep1();
    scene.RunFilterStep2();
    return WaitFor([&] { return done.count() > 0; }) && WaitFor([&] {
               return scene.renderer.CurrentPixmap(QPoint()) ==
                      &scene.renderer.fullResTile.resultPixmap;
           });
}

QImage ShownPreview::Grab() {
    view.viewport()->repaint();
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
}

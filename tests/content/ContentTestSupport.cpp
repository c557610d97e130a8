/*
 * Prepares the process for the content tests and gives them shared data and rendering helpers. A
 * global test environment redirects settings and creates the Qt application before the first test
 * runs. The factory tables and the filter are then built on first use and kept for the rest of the
 * process, so tests share one instance of each. A typical test takes a preset from the tables,
 * lays its file over the filter's defaults, and renders an image buffer with the result through
 * that same filter.
 */
#include "ContentTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "film/EmulsorRenderPipeline.h"
#include "model/FilterFactory.h"
#include "model/SettingFile.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"

namespace {

class ContentEnvironment : public testing::Environment {
public:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("EMULSOR_DATA_DIR", QByteArray(EMULSOR_BINARY_DIR "/share"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_preferences.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_preferences.path());
        // QCoreApplication keeps references to argc and argv, so they must outlive it; static
        // storage ensures that.
        static int argc = 1;
        static char name[] = "test_content";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
        InstallEmulsorPipelines();
        EnsureFilterRegistry();  // every test reads settings through the registry
    }
    void TearDown() override { m_app.reset(); }

private:
    QTemporaryDir m_preferences;
    std::unique_ptr<QCoreApplication> m_app;
};

// Registered during static initialisation, before RUN_ALL_TESTS calls SetUp. GoogleTest owns the
// object and deletes it.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new ContentEnvironment);

}  // namespace

QString FactoryRoot() {
    return QStringLiteral(EMULSOR_BINARY_DIR "/share/Velmora/Emulsor 5");
}

QString ContentFolder() {
    return QStringLiteral(EMULSOR_SOURCE_DIR "/content");
}

const FactoryTables& Tables() {
    // The load runs once, so a failure is reported only in the test that first asks; later tests
    // get the same tables without a new message.
    static const FactoryTables tables = [] {
        FactoryTables loaded;
        QString error;
        EXPECT_TRUE(LoadFactoryTables(ContentFolder(), loaded, error)) << error.toStdString();
        return loaded;
    }();
    return tables;
}

const std::shared_ptr<Filter>& RenderFilter() {
    static const std::shared_ptr<Filter> filter = [] {
        std::shared_ptr<Filter> made = CreateFilter(0);
        // The pipelines take their seed from the clock.
        if (auto pipeline = std::dynamic_pointer_cast<EmulsorRenderPipeline<unsigned char>>(
                made->Pipeline8())) {
            pipeline->seed = kRenderSeed;
        }
        if (auto pipeline = std::dynamic_pointer_cast<EmulsorRenderPipeline<unsigned short>>(
                made->Pipeline16())) {
            pipeline->seed = kRenderSeed;
        }
        return made;
    }();
    return filter;
}

ParameterSet Defaults() {
    ParameterSet set;
    RenderFilter()->FillDefaultParameters(set);
    return set;
}

ParameterSet LoadMainPreset(const MainPreset& preset) {
    ParameterSet parameters = Defaults();
    const QString path = FactoryRoot() + QStringLiteral("/Emulsor/") +
                         MainPresetFileName(preset.category, preset.name);
    EXPECT_TRUE(ReadSettingFile(path, parameters)) << path.toStdString();
    return parameters;
}

std::shared_ptr<VLImageBuffer> BufferFromImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    EXPECT_FALSE(rgb.isNull());
    auto buffer = std::make_shared<VLImageBuffer>(PixelRect(0, 0, rgb.width(), rgb.height()), 1, 3);
    for (int y = 0; y < rgb.height(); ++y) {
        // Copied row by row because QImage pads each scan line to a multiple of 4 bytes: a row 101
        // pixels wide holds 303 bytes of samples but occupies 304.
        std::memcpy(buffer->PixelAddress(0, y), rgb.constScanLine(y),
                    static_cast<size_t>(rgb.width()) * 3);
    }
    return buffer;
}

std::shared_ptr<VLImageBuffer> RenderWhole(const ParameterSet& parameters,
                                           const std::shared_ptr<VLImageBuffer>& source,
                                           const QString& what) {
    const PixelRect bounds = source->bounds;
    auto output = std::make_shared<VLImageBuffer>(bounds, source->bytesPerSample, 3);
    RenderJob job(nullptr, nullptr, RenderFilter(), 1.0, true, parameters, false, false,
                  PixelLayout(PixelLayout::kModeRGB, 3, false), bounds, bounds, bounds, kRenderSeed,
                  0, source, output, nullptr, nullptr);
    const VLResult result = RenderFinalImage(job);
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. After a
    // failed render the caller still receives the buffer, with the test already marked as failed.
    EXPECT_EQ(result, VLResult::kSuccess) << what.toStdString();
    return output;
}

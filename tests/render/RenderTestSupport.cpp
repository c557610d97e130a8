/*
 * Gives the render tests one application object for the whole run, and builds the buffers and jobs
 * they render. An environment registered during static initialization sets up preferences and the
 * application before the first test. The buffer makers fill owning buffers row by row, and a job
 * built from them takes its bounds and pixel layout from the source buffer.
 */
#include "RenderTestSupport.h"

#include <QGuiApplication>
#include <chrono>
#include <thread>

#include "imaging/ThreadCount.h"
#include "support/TestSupport.h"

namespace {

class RenderEnvironment : public testing::Environment {
public:
    void SetUp() override {
        UseTemporaryPreferences();
        // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
        // lives, which is beyond this call.
        static int argc = 1;
        static char name[] = "test_render";
        static char* argv[] = {name, nullptr};
        // A GUI application, so that the preview can make pixmaps (offscreen without a display).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            // Must precede the application's construction, which picks the platform plugin; a
            // value already in the environment wins.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override {
        SetIdealThreadCount(0);
        app_.reset();
    }

private:
    std::unique_ptr<QGuiApplication> app_;
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here may.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new RenderEnvironment);

// The modulus is one above full scale, so the maximum itself occurs: 256 for 8 bits, 32769 for 16.
// Needs v >= 0, as % keeps a negative sign.
template <typename T>
T Wrap(int v) {
    return static_cast<T>(v % (int{kFull<T>} + 1));
}

}  // namespace

template <typename T>
std::shared_ptr<VLImageBuffer> MakePatternBuffer(const PixelRect& rect, int channels, int seed) {
    auto buffer = std::make_shared<VLImageBuffer>(rect, static_cast<int32_t>(sizeof(T)), channels);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        T* p = reinterpret_cast<T*>(buffer->PixelAddress(rect.left, y));
        for (int32_t i = 0; i < rect.Width() * channels; ++i) {
            // y is absolute but i counts samples from the rect's left edge. With seed 7, y = 2 and
            // i = 3 the sum is 290: stored as 34 in 8 bits, as 290 in 16.
            p[i] = Wrap<T>(seed + (y * 131 + i * 7));
        }
    }
    return buffer;
}

template <typename T>
std::shared_ptr<VLImageBuffer> MakeFilledBuffer(const PixelRect& rect, int channels, T value) {
    auto buffer = std::make_shared<VLImageBuffer>(rect, static_cast<int32_t>(sizeof(T)), channels);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        T* p = reinterpret_cast<T*>(buffer->PixelAddress(rect.left, y));
        std::fill_n(p, rect.Width() * channels, value);
    }
    return buffer;
}

// The header only declares these templates, so a sample type not instantiated here fails to link.
template std::shared_ptr<VLImageBuffer> MakePatternBuffer<unsigned char>(const PixelRect&, int,
                                                                         int);
template std::shared_ptr<VLImageBuffer> MakePatternBuffer<unsigned short>(const PixelRect&, int,
                                                                          int);
template std::shared_ptr<VLImageBuffer> MakeFilledBuffer<unsigned char>(const PixelRect&, int,
                                                                        unsigned char);
template std::shared_ptr<VLImageBuffer> MakeFilledBuffer<unsigned short>(const PixelRect&, int,
                                                                         unsigned short);

std::unique_ptr<RenderJob> MakeBufferJob(std::shared_ptr<Filter> filter,
                                         std::shared_ptr<VLImageBuffer> source,
                                         std::shared_ptr<VLImageBuffer> output,
                                         ProgressAbortDelegate* delegate, bool multiThreaded) {
    // Bounds and layout are read before source is moved into the job. Without a source the bounds
    // are a default PixelRect and the layout has 3 channels.
    const PixelRect bounds = source ? source->bounds : PixelRect();
    const PixelLayout layout(PixelLayout::kModeRGB, source ? source->channels : 3,
                             source && source->channels == 4);
    ParameterSet parameters;
    parameters.insert(1, QStringLiteral("job"));
    return std::make_unique<RenderJob>(
        nullptr, delegate, std::move(filter), 1.0, multiThreaded, parameters, false, false, layout,
        bounds, bounds, bounds, 1234, 0, std::move(source), std::move(output), nullptr, nullptr);
}

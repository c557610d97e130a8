// Whole renders of both chains with every effect on, as a batch render does them: an image file
// loaded from disk, rendered through the final render and saved over itself. The result does not
// depend on the number of threads (the same bytes) or, within named tolerances, on how the
// picture is cut into regions, and the same seed gives the same pixels.

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "ChainTestSupport.h"
#include "imaging/ParallelChunks.h"
#include "imaging/io/ImageIO.h"

namespace {

using namespace chaintest;

class ChainRender : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override {
        WriteTextures();
        mode = std::get<0>(GetParam());
        bytes = std::get<1>(GetParam());
    }

    // A TIFF of the generated photograph written to disk and loaded back.
    std::shared_ptr<VLImageBuffer> LoadPhoto(ImageIO& io, const QString& path) const {
        ImageIO writer;
        writer.pixelFormat = bytes == 1 ? ImagePixelFormat::kRgb24 : ImagePixelFormat::kRgb48;
        writer.Save(*MakePhoto(1300, 900, bytes), QString(), path, 1.0f);
        io.Load(path);
        EXPECT_EQ(io.image->bytesPerSample, bytes);
        return io.image;
    }

    int mode = 0;
    int bytes = 1;
};

TEST_P(ChainRender, FileRenderIsIndependentOfTilingThreadsAndRuns) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.tif"));
    ImageIO io;
    const auto source = LoadPhoto(io, path);
    auto filter = NewFilter(77);
    const ParameterSet set = EveryEffect(*filter, mode);

    const auto reference = Render(filter, set, source, Threads(1));
    EXPECT_GT(Compare(*reference, *source).samples, 1000000);
    // The texture layers found their files.
    const TextureLayerList& overlays = bytes == 1
                                           ? PipelineOf<unsigned char>(*filter).overlayLayers
                                           : PipelineOf<unsigned short>(*filter).overlayLayers;
    const TextureLayerList& borders = bytes == 1 ? PipelineOf<unsigned char>(*filter).borderLayers
                                                 : PipelineOf<unsigned short>(*filter).borderLayers;
    ASSERT_EQ(overlays.Count(), 2);
    EXPECT_TRUE(overlays.At(0)->loaded && overlays.At(1)->loaded && borders.At(0)->loaded);
    // The border (normal mode, full opacity, after the output-intensity blend) lies on top; in
    // black and white through its luminance and toned afterwards.
    const int full = bytes == 1 ? 255 : 32768;
    for (const int x : {6, 1294}) {
        if (mode == Code::m7cf) {
            EXPECT_NEAR(Sample(*reference, x, 450, 0), 20 * full / 255, full / 255 + 1) << x;
        } else {
            EXPECT_LT(Sample(*reference, x, 450, 0), 30 * full / 255) << x;
        }
    }

    // Any number of threads: the same bytes (the tiles follow the image, not the threads).
    for (const int threads : {2, 3, 7, 16}) {
        EXPECT_TRUE(Identical(*Render(filter, set, source, Threads(threads)), *reference))
            << threads << " threads";
    }
    // Other regions (speed factor 0 cuts 1000-pixel regions): the recursive blurs of focus and
    // halation reach (faintly) beyond the margin that a region reads. Named tolerances: no
    // sample moves by more than one 8-bit level, and no more than 0.1 % of the samples by more
    // than 1/4096 of full scale.
    const int64_t samples = int64_t{1300} * 900 * 3;
    for (const int threads : {7, 1}) {
        const Difference d =
            Compare(*Render(filter, set, source, Threads(threads, 0)), *reference, full / 4096);
        EXPECT_LE(d.max, full / 255) << threads << " threads";
        EXPECT_LE(d.beyond, samples / 1000) << threads << " threads";
    }
    EXPECT_TRUE(Identical(*Render(NewFilter(77), set, source, Threads(1)), *reference));
    EXPECT_FALSE(Identical(*Render(NewFilter(78), set, source, Threads(1)), *reference));

    // Saved over the file and loaded again: the rendered pixels exactly.
    io.SaveOverOriginal(path, path, reference, 1.0f);
    ImageIO again;
    again.Load(path);
    EXPECT_TRUE(Identical(*again.image, *reference));
}

TEST_P(ChainRender, WithoutFocusTilesJoinExactly) {
    auto filter = NewFilter(5);
    ParameterSet set = EveryEffect(*filter, mode);
    for (const int key : {Key::CFbo, Key::CFsa, Key::IRho}) {
        set.insert(key, 0);
    }
    set.insert(Key::BWpu, 0.0);
    const auto source = MakePhoto(1100, 700, bytes);
    const auto reference = Render(filter, set, source, Threads(1));
    for (const int threads : {2, 15}) {
        EXPECT_TRUE(Identical(*Render(filter, set, source, Threads(threads, 0)), *reference))
            << threads;
    }
}

TEST_P(ChainRender, WorkSharedWithIdleThreadsChangesNoSample) {
    // One task per region (one thread's worth of tiles) with the widest blur, sharpening and
    // halation: its large steps share their rows and lines with the idle threads of the pool.
    auto filter = NewFilter(9);
    ParameterSet set = EveryEffect(*filter, mode);
    set.insert(Key::CFbr, 100.0);
    set.insert(Key::CFsr, 100.0);
    set.insert(Key::IRhg, 100.0);
    const auto source = MakePhoto(1400, 1000, bytes);
    ParallelChunksUseHelpers(false);
    const auto alone = Render(filter, set, source, Threads(1));
    ParallelChunksUseHelpers(true);
    const long long before = ParallelChunksHelperPieces();
    EXPECT_TRUE(Identical(*Render(filter, set, source, Threads(1)), *alone));
    if (QThreadPool::globalInstance()->maxThreadCount() > 1) {
        EXPECT_GT(ParallelChunksHelperPieces(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(ModesAndDepths, ChainRender,
                         ::testing::Combine(::testing::Values(Code::m7cf, Code::m7bw),
                                            ::testing::Values(1, 2)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param) == Code::m7cf ? "Colour"
                                                                                       : "Gray") +
                                    (std::get<1>(param.param) == 1 ? "8" : "16");
                         });

}  // namespace

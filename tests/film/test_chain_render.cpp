// Whole renders of both chains with every effect on, as a batch render does them: an image file
// loaded from disk, rendered through the final render and saved over itself. The result does not
// depend on how the picture is cut into regions and tiles or on the number of threads, and the
// same seed gives the same pixels.

#include <QFile>
#include <QTemporaryDir>

#include "ChainTestSupport.h"
#include "imaging/ImageIO.h"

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

    // One thread, many threads, other tile counts, several regions (speed factor 0 cuts
    // 1000-pixel regions), a fresh filter with the same seed.
    struct Run {
        int threads;
        QVariant speed;
    };
    for (const Run& run : {Run{15, QVariant()}, Run{3, QVariant()}, Run{7, 0}, Run{1, 0}}) {
        const Difference d =
            Compare(*Render(filter, set, source, Threads(run.threads, run.speed)), *reference);
        // The recursive blurs of focus and halation reach (faintly) beyond the margin that the
        // tiles read; what they leave is below one level almost everywhere.
        EXPECT_LE(d.max, 1) << run.threads << " threads";
        EXPECT_LE(d.samples, 1300 * 900 * 3 / 1000) << run.threads << " threads";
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

INSTANTIATE_TEST_SUITE_P(ModesAndDepths, ChainRender,
                         ::testing::Combine(::testing::Values(Code::m7cf, Code::m7bw),
                                            ::testing::Values(1, 2)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param) == Code::m7cf ? "Colour"
                                                                                       : "Gray") +
                                    (std::get<1>(param.param) == 1 ? "8" : "16");
                         });

}  // namespace

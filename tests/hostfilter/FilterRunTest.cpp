// Whole filter runs with real processes: testhost plays the editor, loads the plug-in, which
// starts the program in server mode and serves it the document.

#include <gtest/gtest.h>

#include <QFile>

#include "hostfilter/FilterRunSupport.h"

namespace {

// The plug-in's render and the windowless render of the same file and setting agree to one
// 8-bit step (128 in 16-bit's 0..32768) on all but a thousandth of the samples.
struct Tolerance {
    int threshold;
    double share;
};
Tolerance RenderTolerance(int bytesPerSample) {
    return {bytesPerSample == 2 ? 128 : 1, 0.001};
}

class FilterRunTest : public ::testing::TestWithParam<int> {};

TEST_P(FilterRunTest, SilentRunMatchesWindowlessRenderAndReplaysTheSame) {
    const int depth = GetParam();
    FilterRunRoot root;
    root.MakeImage("photo.tif", 160, 120, depth);
    root.MakeWarmSetting();
    ASSERT_TRUE(QFile::copy(root.Path("photo.tif"), root.Path("reference.tif")));
    ASSERT_TRUE(root.RenderWithoutWindow("reference.tif"));

    const TesthostRun first = root.Testhost(
        {"--document", root.Path("photo.tif"), "--out", root.Path("first.tif"), "--silent",
         "--parameters", root.Path("setting.rec"), "--record", root.Path("recorded.d")});
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(first.Fact("document-changed"), 1);
    const auto reference = LoadImage(root.Path("reference.tif"));
    const auto rendered = LoadImage(root.Path("first.tif"));
    const Tolerance tolerance = RenderTolerance(depth);
    EXPECT_LE(ShareBeyond(*rendered, *reference, tolerance.threshold), tolerance.share);
    EXPECT_GE(ShareBeyond(*rendered, *LoadImage(root.Path("photo.tif")), tolerance.threshold), 0.5)
        << "the setting shows";

    // The recorded descriptor alone renders the same, with no window.
    const TesthostRun replay =
        root.Testhost({"--document", root.Path("photo.tif"), "--out", root.Path("replay.tif"),
                       "--silent", "--replay", root.Path("recorded.d")});
    ASSERT_EQ(replay.exitCode, 0) << replay.errors.toStdString();
    EXPECT_LE(ShareBeyond(*LoadImage(root.Path("replay.tif")), *rendered, tolerance.threshold),
              tolerance.share);
    EXPECT_EQ(root.Launches(), 2);
}

INSTANTIATE_TEST_SUITE_P(Depths, FilterRunTest, ::testing::Values(1, 2));

}  // namespace

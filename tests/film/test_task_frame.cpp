// Output intensity and the composite rule of the main-stage task frame.

#include "FilmTestSupport.h"
#include "film/TaskFrame.h"

namespace {

using filmtest::Params;

// The stored value is a percentage: the factor is value / 100 held to 0..1, so 150 gives 1 and -20
// gives 0. Text that holds a number counts too, "75" giving 0.75.
TEST(OutputIntensity, FactorIsClampedAndMissingReadsZero) {
    const std::pair<QVariant, float> cases[] = {{100, 1.0f},
                                                {150, 1.0f},
                                                {50, 0.5f},
                                                {0, 0.0f},
                                                {-20, 0.0f},
                                                {QVariant(), 0.0f},
                                                {QStringLiteral("75"), 0.75f}};
    for (const auto& [value, h] : cases) {
        ParameterSet set;
        // An invalid QVariant stands for a key left out of the set, so that row checks the absent
        // key rather than a stored empty value.
        if (value.isValid()) {
            set.insert(Key::OvIn, value);
        }
        EXPECT_FLOAT_EQ(OutputIntensity(set), h) << value.toString().toStdString();
    }
}

TEST(OutputIntensity, BlendMovesColourSamplesOnly) {
    for (const PixelLayout& layout : {filmtest::kRgba, PixelLayout(PixelLayout::kModeGray, 1, true),
                                      PixelLayout(PixelLayout::kModeRGB, 3, true, 1, 0)}) {
        // The copy spans columns 0 to 19 and the image 5 to 29, so only 5 to 19 overlap; from 20
        // on there is nothing to blend with and the image must keep its 0.9.
        auto copy = filmtest::MakePicture(layout, PixelRect(0, 0, 20, 10));
        for (float h : {0.0f, 0.25f, 1.0f}) {
            auto image = CreateFloatBuffer(layout, PixelRect(5, 0, 30, 10));
            for (int y = 0; y < 10; ++y) {
                for (int x = 5; x < 30; ++x) {
                    float* p = image->PixelAt(x, y);
                    for (int c = 0; c < layout.totalChannels; ++c) {
                        p[c] = 0.9f;
                    }
                }
            }
            BlendOutputIntensity(*copy, *image, h);
            const int start = layout.ColorStart();
            for (int y = 0; y < 10; ++y) {
                for (int x = 5; x < 30; ++x) {
                    const float* p = image->PixelAt(x, y);
                    for (int c = 0; c < layout.colorChannels; ++c) {
                        // With h = 0 the copy comes back; a copy sample of 0.5 at h = 0.25 gives
                        // 0.5 + 0.4 * 0.25 = 0.6. The comparison is exact, so a blend rearranged
                        // as copy * (1 - h) + image * h could fail by rounding alone.
                        const float want = x < 20 ? copy->PixelAt(x, y)[start + c] +
                                                        (0.9f - copy->PixelAt(x, y)[start + c]) * h
                                                  : 0.9f;
                        EXPECT_EQ(p[start + c], want);
                    }
                    // Alpha keeps the image's own value even at h = 0, where the colour is wholly
                    // the copy's.
                    EXPECT_EQ(p[layout.AlphaPosition()], 0.9f);
                }
            }
        }
    }
}

// Expected result: mask && !(newLayer && preference && !renderKind). Without a mask the other
// three flags make no difference.
TEST(CompositeRule, OnlyTheFinalRenderOfANewLayerHostSkipsTheMask) {
    struct Case {
        bool mask, newLayer, preference, renderKind, composite;
    };
    const Case cases[] = {
        {false, true, true, false, false}, {false, false, false, true, false},
        {true, true, true, false, false},  // the host receives the unmasked result
        {true, true, true, true, true},    // thumbnails always composite
        {true, true, false, false, true},  {true, false, true, false, true},
        {true, false, false, false, true}, {true, false, true, true, true},
    };
    for (const Case& c : cases) {
        // The flags are passed by position and are all bool, so a swapped pair would still
        // compile.
        EXPECT_EQ(ShouldCompositeOverOriginal({c.mask, c.newLayer, c.preference, c.renderKind}),
                  c.composite)
            << c.mask << c.newLayer << c.preference << c.renderKind;
    }
}

}  // namespace

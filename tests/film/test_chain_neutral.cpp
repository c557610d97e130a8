// Both chains through whole renders at both depths: neutral settings (black and white gives the
// gray conversion in every channel, colour film gives the source back), and the output intensity
// blending the unprocessed and the processed picture.

#include "ChainTestSupport.h"
#include "film/effects/GreyMix.h"

namespace {

using namespace chaintest;

template <typename T>
void NeutralBlackAndWhiteIsTheGrayConversion() {
    auto filter = NewFilter();
    const ParameterSet set = NeutralSet(*filter, Code::m7bw);
    auto source = MakePhoto(301, 203, sizeof(T));
    auto output = Render(filter, set, source, Threads(4));
    const GreyMixParams mix = PrepareGreyMix(set);
    const float full = sizeof(T) == 1 ? 255.0f : 32768.0f;
    int64_t mismatches = 0;
    for (int y = 0; y < 203; ++y) {
        for (int x = 0; x < 301; ++x) {
            float rgb[3];
            for (int c = 0; c < 3; ++c) {
                rgb[c] = sizeof(T) == 1
                             ? static_cast<float>(Sample(*source, x, y, c)) / 255.0f
                             : static_cast<float>(Sample(*source, x, y, c)) * 3.0517578125e-05f;
            }
            const int expected = static_cast<int>(GreyMixPixel(mix, rgb[0], rgb[1], rgb[2]) * full);
            for (int c = 0; c < 3; ++c) {
                mismatches += Sample(*output, x, y, c) != expected ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ChainNeutral, BlackAndWhiteGivesTheGrayConversionInEveryChannel) {
    NeutralBlackAndWhiteIsTheGrayConversion<unsigned char>();
    NeutralBlackAndWhiteIsTheGrayConversion<unsigned short>();
}

TEST(ChainNeutral, ColourFilmGivesTheSourceBack) {
    for (const int bytes : {1, 2}) {
        auto filter = NewFilter();
        auto source = MakePhoto(301, 203, bytes);
        EXPECT_TRUE(Identical(*Render(filter, NeutralSet(*filter, Code::m7cf), source), *source))
            << bytes << " bytes";
    }
}

// OvIn 50 gives the mean of OvIn 0 and OvIn 100 (each truncated on its own, hence one level);
// in colour film OvIn 0 is the source itself.
void ExpectMidway(const VLImageBuffer& none, const VLImageBuffer& full, const VLImageBuffer& half) {
    int worst = 0;
    int64_t changed = 0;
    for (int y = 0; y < half.bounds.bottom; ++y) {
        for (int x = 0; x < half.bounds.right; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int a = Sample(none, x, y, c);
                const int b = Sample(full, x, y, c);
                changed += a != b ? 1 : 0;
                worst = std::max(worst, std::abs(2 * Sample(half, x, y, c) - (a + b)));
            }
        }
    }
    EXPECT_GT(changed, 1000);  // the effects did something
    EXPECT_LE(worst, 2);       // |half - mean| <= 1
}

TEST(ChainNeutral, OutputIntensityBlendsTheUnprocessedAndTheProcessedPicture) {
    for (const int bytes : {1, 2}) {
        auto filter = NewFilter();
        auto source = MakePhoto(240, 180, bytes);
        ParameterSet colour = NeutralSet(*filter, Code::m7cf);
        colour.insert(Key::CFfd, 40);
        colour.insert(Key::CFsb, 30);
        colour.insert(Key::VGva, 60);
        colour.insert(Key::CGst, 50.0);
        colour.insert(Key::CErg, QStringLiteral("RGBCurve: 3 0 0 0 0 0 0 0.5 0.6 1 1"));
        colour.insert(Key::OvIn, 0);
        auto none = Render(filter, colour, source);
        EXPECT_TRUE(Identical(*none, *source)) << bytes;
        colour.insert(Key::OvIn, 100);
        auto full = Render(filter, colour, source);
        colour.insert(Key::OvIn, 50);
        ExpectMidway(*none, *full, *Render(filter, colour, source));

        // Black and white: the blend runs between the gray conversion and the border pass, so
        // OvIn 0 is the plain gray conversion.
        ParameterSet gray = NeutralSet(*filter, Code::m7bw);
        gray.insert(Key::VGva, 60);
        gray.insert(Key::CGst, 50.0);
        gray.insert(Key::CErg, QStringLiteral("RGBCurve: 3 0 0 0 0 0 0 0.5 0.35 1 1"));
        gray.insert(Key::OvIn, 0);
        auto grayNone = Render(filter, gray, source);
        EXPECT_TRUE(Identical(*grayNone, *Render(filter, NeutralSet(*filter, Code::m7bw), source)));
        gray.insert(Key::OvIn, 100);
        auto grayFull = Render(filter, gray, source);
        gray.insert(Key::OvIn, 50);
        ExpectMidway(*grayNone, *grayFull, *Render(filter, gray, source));

        // A render never reads a missing OvIn as 0: it takes the registered default, 100.
        gray.remove(Key::OvIn);
        EXPECT_TRUE(Identical(*Render(filter, gray, source), *grayFull));
    }
}

// A render never reads a missing key as 0: an empty set renders as the registered defaults, and
// a filter mode without stages fails instead of handing over unrendered regions.
TEST(ChainNeutral, EmptySetsRenderTheDefaultsAndUnknownModesFail) {
    for (const int bytes : {1, 2}) {
        auto filter = NewFilter();
        auto source = MakePhoto(120, 90, bytes);
        ParameterSet defaults;
        filter->FillDefaultParameters(defaults);
        const auto expected = Render(filter, defaults, source);
        EXPECT_TRUE(Identical(*Render(filter, ParameterSet(), source), *expected)) << bytes;
        EXPECT_TRUE(Identical(*Render(filter, EmptySettingsRecord(), source), *expected)) << bytes;

        ParameterSet unknown = defaults;
        unknown.insert(Key::FiMO, ParameterKey("zzzz"));
        VLResult result = VLResult::kSuccess;
        Render(filter, unknown, source, {}, &result);
        EXPECT_EQ(result, VLResult::kError) << bytes;
    }
}

// Values outside every sane range render like the nearest value that means something: numbers
// that are not finite read as 0, sizes stop at the widest the controls give.
TEST(ChainNeutral, SettingsBeyondTheirRangesRenderLikeTheirBounds) {
    struct Case {
        const char* what;
        int mode;
        std::initializer_list<std::pair<int, QVariant>> beyond;
        std::initializer_list<std::pair<int, QVariant>> bound;
    };
    const Case cases[] = {
        {"converter weight nan",
         Code::m7bw,
         {{Key::BWcc, QStringLiteral("nan 0 0 0 0 0")}},
         {{Key::BWcc, QStringLiteral("0 0 0 0 0 0")}}},
        {"vignette centre nan",
         Code::m7cf,
         {{Key::VGva, 60}, {Key::VGce, QStringLiteral("nan nan")}},
         {{Key::VGva, 60}, {Key::VGce, QStringLiteral("0 0")}}},
        {"vignette centre inf",
         Code::m7bw,
         {{Key::VGva, -60}, {Key::VGce, QStringLiteral("inf 0.5")}},
         {{Key::VGva, -60}, {Key::VGce, QStringLiteral("0 0.5")}}},
        {"texture centre nan",
         Code::m7cf,
         {{Key::TLcp, QStringLiteral("nan nan")}},
         {{Key::TLcp, QStringLiteral("0 0")}}},
        {"absolute grain 1e9 with push",
         Code::m7cf,
         {{Key::CGau, false}, {Key::CGsa, 1e9}, {Key::BWpu, 3.0}},
         {{Key::CGau, false}, {Key::CGsa, 15.0}, {Key::BWpu, 3.0}}},
        {"vignette size -1000000",
         Code::m7cf,
         {{Key::VGva, 80}, {Key::VGvs, -1000000}},
         {{Key::VGva, 80}, {Key::VGvs, -100}}},
        {"vignette amount 5000, roundness and softness beyond",
         Code::m7bw,
         {{Key::VGva, 5000}, {Key::VGrn, 900}, {Key::VGvf, -50}},
         {{Key::VGva, 100}, {Key::VGrn, 100}, {Key::VGvf, 0}}},
        {"halation spread 1e308",
         Code::m7bw,
         {{Key::IRho, 100}, {Key::IRhg, 1e308}},
         {{Key::IRho, 100}, {Key::IRhg, 100.0}}},
        {"halation opacity 400, spread -50",
         Code::m7cf,
         {{Key::IRho, 400}, {Key::IRhg, -50.0}},
         {{Key::IRho, 100}, {Key::IRhg, 0.0}}},
    };
    auto filter = NewFilter();
    auto source = MakePhoto(160, 120, 1);
    for (const Case& c : cases) {
        ParameterSet beyond = NeutralSet(*filter, c.mode);
        ParameterSet bound = beyond;
        for (const auto& [key, value] : c.beyond) {
            beyond.insert(key, value);
        }
        for (const auto& [key, value] : c.bound) {
            bound.insert(key, value);
        }
        EXPECT_TRUE(Identical(*Render(filter, beyond, source), *Render(filter, bound, source)))
            << c.what;
    }
}

}  // namespace

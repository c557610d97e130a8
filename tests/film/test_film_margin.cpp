// The film margin that stages and tasks reserve around a tile.

#include <cmath>

#include "FilmTestSupport.h"
#include "film/FilmMargin.h"
#include "film/effects/Focus.h"

namespace {

using filmtest::Params;

TEST(FilmMargin, Table) {
    const PixelRect image(0, 0, 3000, 2000);  // D = 2500
    struct Case {
        const char* what;
        ParameterSet set;
        int margin;
    };
    const ParameterSet autoGrain =
        Params({{Key::CGau, true}, {Key::CGff, Code::fiF1}, {Key::CGsr, 1.0}});
    auto with = [&autoGrain](std::initializer_list<std::pair<int, QVariant>> values) {
        ParameterSet set = autoGrain;
        for (const auto& [key, value] : values) {
            set.insert(key, value);
        }
        return set;
    };
    const Case cases[] = {
        {"everything off", ParameterSet(), 2},
        {"blur radius alone does nothing", with({{Key::CFbr, 100.0}}), 2},
        // Push 3 with blur opacity 0: 0.4 grain sizes of 1.667 x 1.4 pixels.
        {"push alone", with({{Key::BWpu, 3.0}}), 6},
        {"push, absolute grain 1", Params({{Key::BWpu, 3.0}, {Key::CGsa, 1.0}}), 5},
        {"push, no grain size", Params({{Key::BWpu, 1.0}}), 4},
        // Blur opacity 100 at radius 100: the extent 0.05 D.
        {"full blur", with({{Key::CFbo, 100}, {Key::CFbr, 100.0}}), 502},
        {"half blur", Params({{Key::CFbo, 50}, {Key::CFbr, 50.0}}), 53},
        {"sharpen", Params({{Key::CFsa, 1.0}, {Key::CFsr, 25.0}}), 9},
        {"sharpen amount 0", Params({{Key::CFsa, 0.0}, {Key::CFsr, 25.0}}), 2},
        {"halation", Params({{Key::IRho, 1}, {Key::IRhg, 20.0}}), 42},
        {"tiny halation counts 1", Params({{Key::IRho, 1}, {Key::IRhg, 0.001}}), 6},
        {"halation off", Params({{Key::IRho, 0}, {Key::IRhg, 20.0}}), 2},
        {"sharpen and halation",
         Params({{Key::CFsa, 1.0}, {Key::CFsr, 25.0}, {Key::IRho, 1}, {Key::IRhg, 20.0}}), 49},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilmMargin(c.set, image), c.margin) << c.what;
    }
}

// Values beyond the controls' ranges (from files, per-image sets or the host) never give more
// than the widest margin the ranges give, and never a negative or overflowing one.
TEST(FilmMargin, SettingsBeyondTheControlsStopAtTheWidestMargin) {
    const PixelRect image(0, 0, 3000, 2000);
    const double nan = std::nan("");
    struct Case {
        const char* what;
        ParameterSet beyond;
        ParameterSet widest;  // the same effect at the end of its controls' ranges
        int slack;            // the blur term may round one pixel past its end
    };
    const Case cases[] = {
        {"absolute grain 1e9 with push",
         Params({{Key::CGau, false}, {Key::CGsa, 1e9}, {Key::BWpu, 3.0}}),
         Params({{Key::CGau, false}, {Key::CGsa, 15.0}, {Key::BWpu, 3.0}}), 0},
        {"absolute grain 7e6 with push",
         Params({{Key::CGau, false}, {Key::CGsa, 7e6}, {Key::BWpu, 3.0}}),
         Params({{Key::CGau, false}, {Key::CGsa, 15.0}, {Key::BWpu, 3.0}}), 0},
        {"blur opacity 1e6", Params({{Key::CFbo, 1000000}, {Key::CFbr, 100.0}}),
         Params({{Key::CFbo, 100}, {Key::CFbr, 100.0}}), 1},
        {"sharpen radius 1e9", Params({{Key::CFsa, 1.0}, {Key::CFsr, 1e9}}),
         Params({{Key::CFsa, 1.0}, {Key::CFsr, 100.0}}), 0},
        {"halation spread 1e300", Params({{Key::IRho, 1}, {Key::IRhg, 1e300}}),
         Params({{Key::IRho, 1}, {Key::IRhg, 100.0}}), 0},
        {"NaN radius reads 0", Params({{Key::CFsa, 1.0}, {Key::CFsr, nan}}), ParameterSet(), 0},
    };
    for (const Case& c : cases) {
        const int margin = FilmMargin(c.beyond, image);
        const int widest = FilmMargin(c.widest, image);
        EXPECT_GE(margin, widest) << c.what;
        EXPECT_LE(margin, widest + c.slack) << c.what;
    }
}

// The blur behind push softening is sized by the same bounded term, so an absurd grain size
// cannot make it reserve memory out of all proportion.
TEST(FilmMargin, TheFocusBlurStopsAtTheWidestGrain) {
    const PixelRect image(0, 0, 3000, 2000);
    const auto sigma = [&image](double grain) {
        const ParameterSet set = Params({{Key::CGau, false}, {Key::CGsa, grain}, {Key::BWpu, 3.0}});
        return PrepareFocus(set, image, 1.0, image, FocusForm::kColor).blurSigma;
    };
    EXPECT_DOUBLE_EQ(sigma(7e6), sigma(15.0));
    EXPECT_DOUBLE_EQ(sigma(1e9), sigma(15.0));
}

TEST(FilmMargin, TermsFollowTheImageSize) {
    const ParameterSet set =
        Params({{Key::CFsa, 1.0}, {Key::CFsr, 100.0}, {Key::IRho, 1}, {Key::IRhg, 100.0}});
    EXPECT_FLOAT_EQ(EstimateSharpenMargin(set, PixelRect(0, 0, 4000, 4000)), 10.0f);
    EXPECT_FLOAT_EQ(EstimateHalationMargin(set, PixelRect(0, 0, 4000, 4000)), 80.0f);
    EXPECT_FLOAT_EQ(EstimateHalationMargin(set, PixelRect(0, 0, 20, 30)), 1.0f);
    EXPECT_FLOAT_EQ(EstimateBlurMargin(set, PixelRect(0, 0, 4000, 4000)), 0.0f);
}

}  // namespace

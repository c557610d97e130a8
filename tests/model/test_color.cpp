/*
 * Checks the colour value type's text form and conversions, then the free functions that convert
 * between RGB and CMYK, HSV, HSL and Lab. The text tests build a colour with Make, write or read
 * it and compare the mode and channels, with start values chosen so that an untouched channel can
 * be told from a written one. The conversion tests go through a converter function installed for
 * the whole process, so their fixture puts the built-in one back after each test. The colour model
 * tests compare worked values first and then send grids of colours there and back.
 */
#include "model/ColorModels.h"
#include "model/VLColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Takes ints so that the tables can use plain literals; each channel is narrowed to 16 bits. The
// mode is stored unchecked, which lets the tests build colours with modes such as 9, 7 or -1 that
// have no prefix.
VLColor Make(int mode, int c0, int c1, int c2, int c3) {
    VLColor color;
    color.mode = mode;
    color.channels[0] = std::int16_t(c0);
    color.channels[1] = std::int16_t(c1);
    color.channels[2] = std::int16_t(c2);
    color.channels[3] = std::int16_t(c3);
    return color;
}

// ---------------------------------------------------------------- text form

struct ToStringCase {
    VLColor color;
    const char* text;
};

TEST(VLColorText, ToStringWritesPrefixAndUsedChannels) {
    // The mode decides how many channels are written: one for Gray, four for CMYK, three for the
    // rest, so the RGB case drops its fourth channel of 9. A blank follows the last value too.
    // Modes 9 and -1 get no prefix but still write three values.
    const ToStringCase cases[] = {
        {VLColor(), "RGB: 192 192 192 "},
        {Make(VLColor::ModeRGB, 255, 132, 0, 9), "RGB: 255 132 0 "},
        {Make(VLColor::ModeHSB, 1, 2, 3, 4), "HSB: 1 2 3 "},
        {Make(VLColor::ModeCMYK, 10, 20, 30, 40), "CMYK: 10 20 30 40 "},
        {Make(VLColor::ModeLab, 50, -20, 30, 0), "Lab: 50 -20 30 "},
        {Make(VLColor::ModeGray, 128, 5, 6, 7), "Gray: 128 "},
        {Make(9, 1, 2, 3, 4), "1 2 3 "},
        {Make(-1, 1, 2, 3, 4), "1 2 3 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.color.ToString(), QString::fromLatin1(c.text));
}

struct FromStringCase {
    const char* text;
    VLColor expected;
};

TEST(VLColorText, FromStringReadsPrefixAndValues) {
    // Every case starts from RGB 192 192 192 with a fourth channel of 77, so that kept
    // channels show.
    const VLColor start = Make(VLColor::ModeRGB, 192, 192, 192, 77);
    // The prefix ends at white space, so "RGB:1 2 3" is one unknown word and leaves the colour
    // alone. A word such as "2x" still yields its leading 2, and reading stops after it. For the
    // 16-bit cases, 65537 - 65536 = 1, 70000 - 65536 = 4464 and -65537 + 65536 = -1.
    const FromStringCase cases[] = {
        {"Lab: 50 -20 30 ", Make(VLColor::ModeLab, 50, -20, 30, 77)},
        {"RGB: 255 132 0 ", Make(VLColor::ModeRGB, 255, 132, 0, 77)},
        {"CMYK: 1 2 3 4", Make(VLColor::ModeCMYK, 1, 2, 3, 4)},
        {"HSB: 7 8 9", Make(VLColor::ModeHSB, 7, 8, 9, 77)},
        // Missing values read as 0; channels beyond the count keep theirs.
        {"RGB: 10", Make(VLColor::ModeRGB, 10, 0, 0, 77)},
        {"RGB:", Make(VLColor::ModeRGB, 0, 0, 0, 77)},
        {"Gray: 128 ", Make(VLColor::ModeGray, 128, 192, 192, 77)},
        // A value that is no number stops the reading: it and every later value are 0.
        {"RGB: 1 x 3", Make(VLColor::ModeRGB, 1, 0, 0, 77)},
        {"RGB: 1 2x 3", Make(VLColor::ModeRGB, 1, 2, 0, 77)},
        // Numbers beyond 16 bits keep their low 16 bits.
        {"RGB: 65537 70000 -65537", Make(VLColor::ModeRGB, 1, 4464, -1, 77)},
        // Any white space separates.
        {"  \tCMYK:\t1\n2  3 4  ", Make(VLColor::ModeCMYK, 1, 2, 3, 4)},
        // Prefixes compare with letter case; anything else changes nothing.
        {"rgb: 1 2 3", start},
        {"GRAY: 1", start},
        {"RGB 1 2 3", start},
        {"RGB:1 2 3", start},
        {"1 2 3 ", start},
        {"", start},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case: a reused colour would carry channels over from the case
        // before and hide a value that should have been kept.
        VLColor color = start;
        color.FromString(QString::fromLatin1(c.text));
        EXPECT_EQ(color.mode, c.expected.mode) << c.text;
        // Compares the channels beyond the mode's count as well; there the 77, or the 192s after a
        // Gray text, must still stand.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(color.channels[i], c.expected.channels[i]) << c.text << " channel " << i;
        }
    }
}

TEST(VLColorText, VeryLongNumbersKeepTheirLow16Bits) {
    // 99999999999999999999 mod 65536 = 65535 (0xFFFF), read as -1 in a signed channel.
    VLColor color;
    // The number needs more than 64 bits, so it can't be parsed into a built-in integer first and
    // cut down afterwards. It must not stop the reading either: the 1 and 2 after it still arrive.
    color.FromString(QStringLiteral("RGB: 99999999999999999999 1 2"));
    EXPECT_EQ(color.channels[0], -1);
    EXPECT_EQ(color.channels[1], 1);
    EXPECT_EQ(color.channels[2], 2);
}

TEST(VLColorText, RoundTripsEveryModeAndNegativeValues) {
    // Channels that the text leaves out are 0 here, since they can't come back from it. The
    // reading colour below starts with zeros for the same reason, and in RGB mode, so the other
    // modes have to come from the prefix.
    const VLColor colors[] = {
        Make(VLColor::ModeRGB, 0, 255, 128, 0), Make(VLColor::ModeHSB, 359, -1, 100, 0),
        Make(VLColor::ModeCMYK, -32768, 32767, 0, 255), Make(VLColor::ModeLab, 50, -20, 30, 0),
        Make(VLColor::ModeGray, -5, 0, 0, 0)};
    for (const VLColor& original : colors) {
        VLColor read = Make(VLColor::ModeRGB, 0, 0, 0, 0);
        read.FromString(original.ToString());
        EXPECT_EQ(read, original) << original.ToString().toStdString();
    }
}

TEST(VLColorText, ModeOutsideRangeCannotBeReadBack) {
    // Mode 7 is written without a prefix, as "1 2 3 ", and a text without a known prefix changes
    // nothing. The default colour therefore stays as it was.
    const VLColor odd = Make(7, 1, 2, 3, 0);
    VLColor read;
    read.FromString(odd.ToString());
    EXPECT_EQ(read, VLColor());
}

// ---------------------------------------------------------------- conversions and the converter

// Stands in for an image source's conversion: equal modes copy, RGB to Gray averages.
void TestConverter(int sourceMode, const std::int16_t* source, int targetMode,
                   std::int16_t* target) {
    // A pair of modes without a branch here leaves the target untouched, so the result is whatever
    // the caller put there beforehand. The branches fill four channels, whatever number the target
    // mode uses.
    if (sourceMode == targetMode) {
        for (int i = 0; i < 4; ++i)
            target[i] = source[i];
    } else if (sourceMode == VLColor::ModeRGB && targetMode == VLColor::ModeGray) {
        // Adding 1 before dividing by 3 rounds to the nearest whole number for sums of zero or
        // more: 10 + 20 + 31 gives 62 / 3 = 20, and a sum of 62 would give 63 / 3 = 21.
        const int gray = (source[0] + source[1] + source[2] + 1) / 3;
        for (int i = 0; i < 4; ++i)
            target[i] = std::int16_t(gray);
    } else if (sourceMode == VLColor::ModeGray && targetMode == VLColor::ModeRGB) {
        for (int i = 0; i < 4; ++i)
            target[i] = source[0];
    }
}

class VLColorConvert : public ::testing::Test {
protected:
    // The converter is static state shared by all colours. Passing nullptr reinstates the built-in
    // one, and TearDown also runs after a failed assertion, so a test converter can't leak into
    // later tests.
    void TearDown() override { VLColor::SetColorConverter(nullptr); }
};

TEST_F(VLColorConvert, BuiltInConverterCopiesEqualModesAndLeavesOthersAtZero) {
    const VLColor rgb = Make(VLColor::ModeRGB, 10, 20, 30, 40);
    EXPECT_EQ(rgb.ToRgb8(), (std::array<std::uint8_t, 3>{10, 20, 30}));

    // Lab cannot be converted without an image source: the defined start value, black.
    const VLColor lab = Make(VLColor::ModeLab, 50, -20, 30, 0);
    EXPECT_EQ(lab.ToRgb8(), (std::array<std::uint8_t, 3>{0, 0, 0}));
    // Starts at 0.5 so that the expected 0 proves a write: had the conversion skipped the output,
    // 0.5 would remain.
    float values[3] = {0.5f, 0.5f, 0.5f};
    lab.ConvertTo(VLColor::ModeRGB, 3, values);
    EXPECT_EQ(values[0], 0.0f);
}

TEST_F(VLColorConvert, InstalledConverterIsUsedAndCanBeRestored) {
    const VLColor::ColorConverter builtIn = VLColor::InstalledColorConverter();
    // Installing returns the converter that was active before. The test uses this twice: here to
    // see the built-in one, and at the end to see TestConverter handed back when nullptr
    // reinstates the built-in one.
    EXPECT_EQ(VLColor::SetColorConverter(&TestConverter), builtIn);
    EXPECT_EQ(VLColor::InstalledColorConverter(), &TestConverter);

    const VLColor gray = Make(VLColor::ModeGray, 100, 0, 0, 0);
    EXPECT_EQ(gray.ToRgb8(), (std::array<std::uint8_t, 3>{100, 100, 100}));
    float values[1] = {};
    // TestConverter yields gray 20, and ConvertTo then divides by 255 to give a float in 0..1.
    // Just one value is requested, so the array needs no more room than that.
    Make(VLColor::ModeRGB, 10, 20, 31, 0).ConvertTo(VLColor::ModeGray, 1, values);
    EXPECT_FLOAT_EQ(values[0], 20.0f / 255.0f);

    EXPECT_EQ(VLColor::SetColorConverter(nullptr), &TestConverter);
    EXPECT_EQ(VLColor::InstalledColorConverter(), builtIn);
}

TEST_F(VLColorConvert, ReadingAsRgbTakesLow8Bits) {
    // Conversion to bytes wraps and does not clamp: 256 becomes 0, 300 - 256 = 44, and -1 becomes
    // 255. The outputs start at 1, which none of the three results equals.
    const VLColor color = Make(VLColor::ModeRGB, 256, 300, -1, 0);
    std::uint8_t r = 1, g = 1, b = 1;
    color.ToRgb8Parts(r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 44);
    EXPECT_EQ(b, 255);

    // Asks for five values although a colour has four channels. The 9s show where writing ends:
    // the fourth slot receives the colour's fourth channel, 0, and the fifth keeps its 9. The
    // third is 51 / 255 = 0.2.
    float values[5] = {9, 9, 9, 9, 9};
    Make(VLColor::ModeRGB, 255, 0, 51, 0).ConvertTo(VLColor::ModeRGB, 5, values);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[1], 0.0f);
    EXPECT_FLOAT_EQ(values[2], 0.2f);
    EXPECT_FLOAT_EQ(values[3], 0.0f);
    EXPECT_EQ(values[4], 9.0f);  // never more than four channels
}

TEST(VLColorRgb8, FromRgb8KeepsLow8BitsAndClearsFourthChannel) {
    // 261 - 256 = 5, and -1 keeps its low byte, 255.
    EXPECT_EQ(VLColor::FromRgb8(261, -1, 128), Make(VLColor::ModeRGB, 5, 255, 128, 0));
}

// Has the parts of QColor that VLColor uses; QColor itself needs the GUI module.
struct FakeQColor {
    // The conversions are templates over the colour class, so this type just needs the constructor
    // and the getters they call. It holds RGB already, so toRgb can return a copy of itself.
    int r, g, b, a;
    FakeQColor(int red, int green, int blue, int alpha) : r(red), g(green), b(blue), a(alpha) {}
    FakeQColor toRgb() const { return *this; }
    int red() const { return r; }
    int green() const { return g; }
    int blue() const { return b; }
};

TEST(VLColorRgb8, QColorConversionsGoThroughRgb8) {
    // The alpha of 4 is not carried into the fourth channel, which becomes 0. On the way back the
    // fourth channel of 7 is not used as alpha either: the result is opaque, 255, and 256 wraps to
    // 0 as in the byte conversion.
    const VLColor color = VLColor::FromQColor(FakeQColor(1, 2, 3, 4));
    EXPECT_EQ(color, Make(VLColor::ModeRGB, 1, 2, 3, 0));
    const FakeQColor back = Make(VLColor::ModeRGB, 256, 20, 30, 7).ToQColor<FakeQColor>();
    EXPECT_EQ(back.r, 0);
    EXPECT_EQ(back.g, 20);
    EXPECT_EQ(back.b, 30);
    EXPECT_EQ(back.a, 255);
}

// ---------------------------------------------------------------- colour models

TEST(ColorModels, CmykToRgbClampsInkBeforeInverting) {
    struct Case {
        CmykD in;
        RgbD expected;
    };
    // A result is (1 - ink) * (1 - black): with 0.5 cyan and 0.5 black, red is 0.5 * 0.5 = 0.25
    // and the other two are 1 * 0.5. In the last case ink 2 counts as 1 and ink -1 as 0; unclamped
    // they would give -1 and 2.
    const Case cases[] = {
        {{0, 0, 0, 0}, {1, 1, 1}},      {{0, 0, 0, 1}, {0, 0, 0}},
        {{1, 0, 0, 0}, {0, 1, 1}},      {{0.5, 0, 0, 0.5}, {0.25, 0.5, 0.5}},
        {{2, -1, 0.2, 0}, {0, 1, 0.8}},
    };
    for (const auto& c : cases) {
        RgbD out{};
        CmykToRgb(c.in, out);
        EXPECT_DOUBLE_EQ(out.r, c.expected.r);
        EXPECT_DOUBLE_EQ(out.g, c.expected.g);
        EXPECT_DOUBLE_EQ(out.b, c.expected.b);
    }
}

TEST(ColorModels, HsvToRgbSectorsAndOutOfRangeHues) {
    struct Case {
        HsvF in;
        RgbF expected;
    };
    // The hue times 6 selects the sector and its fraction f. Hue 0.25 gives 1.5, so sector 1 with
    // f = 0.5; at value 0.8 and saturation 0.5, red is 0.8 * (1 - 0.5 * 0.5) = 0.6 and blue 0.8 *
    // 0.5 = 0.4. Hue -0.05 gives -0.3, which truncates to sector 0, and green comes out as 1 - 1.3
    // = -0.3, unclamped.
    const Case cases[] = {
        {{0.0f, 1, 1}, {1, 0, 0}},       {{1.0f, 1, 1}, {1, 0, 0}},  // h = 1 is h = 0
        {{1.0f / 6, 1, 1}, {1, 1, 0}},   {{1.0f / 3, 1, 1}, {0, 1, 0}},
        {{0.5f, 1, 1}, {0, 1, 1}},       {{2.0f / 3, 1, 1}, {0, 0, 1}},
        {{5.0f / 6, 1, 1}, {1, 0, 1}},   {{0.25f, 0.5f, 0.8f}, {0.6f, 0.8f, 0.4f}},
        {{-0.05f, 1, 1}, {1, -0.3f, 0}},  // sector 0 with a negative f
    };
    for (const auto& c : cases) {
        RgbF out{};
        HsvToRgb(c.in, out);
        EXPECT_NEAR(out.r, c.expected.r, 1e-6f) << c.in.h;
        EXPECT_NEAR(out.g, c.expected.g, 1e-6f) << c.in.h;
        EXPECT_NEAR(out.b, c.expected.b, 1e-6f) << c.in.h;
    }
    // For these hues the function writes nothing, so a caller must give the output a start value.
    // -1/6 times 6 is -1, no longer sector 0 as with -0.05 above.
    for (float h : {1.1f, -1.0f / 6.0f, -0.5f, NAN, INFINITY}) {
        RgbF out{0.1f, 0.2f, 0.3f};
        HsvToRgb({h, 1, 1}, out);
        EXPECT_EQ(out.r, 0.1f) << h;
        EXPECT_EQ(out.g, 0.2f) << h;
        EXPECT_EQ(out.b, 0.3f) << h;
    }
}

TEST(ColorModels, RgbToHsvHuesAndGreys) {
    struct Case {
        RgbD in;
        HsvD expected;
    };
    // Greys have no hue and report 0 for it. With red highest, the hue is (green - blue) / range /
    // 6; for {1, 0, 0.5} that is -1/12, and a negative hue is moved up by 1 to 11/12.
    const Case cases[] = {
        {{0.5, 0.5, 0.5}, {0, 0, 0.5}}, {{0, 0, 0}, {0, 0, 0}},
        {{1, 0, 0}, {0, 1, 1}},         {{0, 1, 0}, {1.0 / 3, 1, 1}},
        {{0, 0, 1}, {2.0 / 3, 1, 1}},   {{1, 0, 0.5}, {11.0 / 12, 1, 1}},
        {{1, 1, 0}, {1.0 / 6, 1, 1}},  // red and green tie: red wins
    };
    for (const auto& c : cases) {
        HsvD out{};
        RgbToHsv(c.in, out);
        EXPECT_NEAR(out.h, c.expected.h, 1e-12);
        EXPECT_NEAR(out.s, c.expected.s, 1e-12);
        EXPECT_NEAR(out.v, c.expected.v, 1e-12);
        // The float version must agree with the double version on the same table, within a
        // tolerance that suits float.
        HsvF outF{};
        RgbToHsvF({float(c.in.r), float(c.in.g), float(c.in.b)}, outF);
        EXPECT_NEAR(outF.h, c.expected.h, 1e-6);
        EXPECT_NEAR(outF.s, c.expected.s, 1e-6);
        EXPECT_NEAR(outF.v, c.expected.v, 1e-6);
    }
}

TEST(ColorModels, HsvAndHslRoundTripOverAColourCube) {
    const float steps[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.9f, 1.0f};
    for (float r : steps) {
        for (float g : steps) {
            for (float b : steps) {
                HsvF hsv{};
                RgbToHsvF({r, g, b}, hsv);
                // HsvToRgb leaves its output alone for a hue it can't place. Starting at -1, which
                // no step equals, makes such a case fail and not pass on old values.
                RgbF back{-1, -1, -1};
                HsvToRgb(hsv, back);
                EXPECT_NEAR(back.r, r, 1e-5f) << r << " " << g << " " << b;
                EXPECT_NEAR(back.g, g, 1e-5f) << r << " " << g << " " << b;
                EXPECT_NEAR(back.b, b, 1e-5f) << r << " " << g << " " << b;

                HslF hsl{};
                RgbToHsl({r, g, b}, hsl);
                EXPECT_GE(hsl.h, 0.0f);
                EXPECT_LE(hsl.h, 1.0f);
                RgbF backL{-1, -1, -1};
                HslToRgb(hsl, backL);
                EXPECT_NEAR(backL.r, r, 1e-5f) << r << " " << g << " " << b;
                EXPECT_NEAR(backL.g, g, 1e-5f) << r << " " << g << " " << b;
                EXPECT_NEAR(backL.b, b, 1e-5f) << r << " " << g << " " << b;
            }
        }
    }
}

TEST(ColorModels, RgbToHslValues) {
    struct Case {
        RgbF in;
        HslF expected;
    };
    // For {0.25, 0.5, 0.75} blue is highest: the hue is (4 + (0.25 - 0.5) / 0.5) / 6 = 3.5 / 6 =
    // 7/12. Above lightness 0.5 the saturation divides by 2 - max - min, so {0.8, 0.9, 1} gives
    // 0.2 / 0.2 = 1.
    const Case cases[] = {
        {{1, 1, 1}, {0, 0, 1}},
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{1, 0, 0}, {0, 1, 0.5f}},
        {{0.25f, 0.5f, 0.75f}, {7.0f / 12, 0.5f, 0.5f}},
        {{0.8f, 0.9f, 1.0f}, {7.0f / 12, 1.0f, 0.9f}},
    };
    for (const auto& c : cases) {
        HslF out{};
        RgbToHsl(c.in, out);
        EXPECT_NEAR(out.h, c.expected.h, 1e-6f);
        EXPECT_NEAR(out.s, c.expected.s, 1e-6f);
        EXPECT_NEAR(out.l, c.expected.l, 1e-6f);
    }
}

TEST(ColorModels, LabWhiteUsesUnitReferenceWhiteAndComesBack) {
    LabD lab{};
    // X, Y and Z are not divided by a reference white before the cube root, so white is not at a =
    // b = 0. Working back from the expected values, a / 500 = -0.0121 means X is about 0.964, and
    // b / 200 = 0.062 means Z is about 0.825, both against Y = 1.
    RgbToLab({1, 1, 1}, lab);
    EXPECT_DOUBLE_EQ(lab.L, 100.0);
    EXPECT_NEAR(lab.a, -6.04, 0.01);
    EXPECT_NEAR(lab.b, 12.41, 0.01);

    RgbD back{};
    LabToRgb(lab, back);
    EXPECT_NEAR(back.r, 1.0, 1e-4);
    EXPECT_NEAR(back.g, 1.0, 1e-4);
    EXPECT_NEAR(back.b, 1.0, 1e-4);

    RgbToLab({0, 0, 0}, lab);
    EXPECT_NEAR(lab.L, 0.0, 1e-12);
    EXPECT_NEAR(lab.a, 0.0, 1e-12);
    EXPECT_NEAR(lab.b, 0.0, 1e-12);
    LabToRgb(lab, back);
    EXPECT_NEAR(back.r, 0.0, 1e-9);
}

TEST(ColorModels, LabRoundTripsInGamutColours) {
    // 0.03 lies below the sRGB knee at 0.04045, so the linear branch is covered in both directions
    // as well as the power branch.
    const double steps[] = {0.0, 0.03, 0.2, 0.5, 0.8, 1.0};
    for (double r : steps) {
        for (double g : steps) {
            for (double b : steps) {
                LabD lab{};
                RgbToLab({r, g, b}, lab);
                RgbD back{};
                LabToRgb(lab, back);
                EXPECT_NEAR(back.r, r, 1e-4) << r << " " << g << " " << b;
                EXPECT_NEAR(back.g, g, 1e-4) << r << " " << g << " " << b;
                EXPECT_NEAR(back.b, b, 1e-4) << r << " " << g << " " << b;
            }
        }
    }
}

TEST(ColorModels, LabIsContinuousAtTheSrgbKnee) {
    LabD below{}, above{};
    RgbToLab({0.04045, 0.04045, 0.04045}, below);
    // Moves red alone to the next double above the knee, which puts it on the power branch while
    // green and blue stay on the linear one.
    RgbToLab({std::nextafter(0.04045, 1.0), 0.04045, 0.04045}, above);
    // The two sRGB branches agree to the seven digits of their constants (0.0031308), so the
    // jump is far below anything an 8- or 16-bit colour can show.
    EXPECT_NEAR(below.L, above.L, 1e-5);
    EXPECT_NEAR(below.a, above.a, 1e-5);
    EXPECT_NEAR(below.b, above.b, 1e-5);
}

}  // namespace

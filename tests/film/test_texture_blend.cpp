#include <gtest/gtest.h>

#include "FilmTestSupport.h"
#include "film/effects/FloatVectors.h"
#include "film/effects/TextureBlend.h"
#include "imaging/core/PositiveMod.h"
#include "model/ParameterKeys.h"

using namespace filmtest;

namespace {

const PixelLayout kRgb8(PixelLayout::kModeRGB, 3, false);
const PixelLayout kRgba8(PixelLayout::kModeRGB, 3, true);
const PixelLayout kGray8(PixelLayout::kModeGray, 1, false);

// A texture whose every sample says where it came from: (x * 16 + y * 3 + c * 50) mod 256.
std::shared_ptr<Image<unsigned char>> MakeTexture(const PixelLayout& layout, int width,
                                                  int height) {
    auto texture = std::make_shared<Image<unsigned char>>(layout, PixelRect(0, 0, width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < texture->layout.totalChannels; ++c) {
                texture->PixelAt(x, y)[c] =
                    static_cast<unsigned char>((x * 16 + y * 3 + c * 50) % 256);
            }
        }
    }
    return texture;
}

// A smooth texture, (x * 4 + y * 2 + c * 7) without wrapping: any placement filter reproduces
// its geometry, so mirrored mappings can be checked sample for sample.
std::shared_ptr<Image<unsigned char>> MakeRamp(int width, int height) {
    auto texture = std::make_shared<Image<unsigned char>>(kGray8, PixelRect(0, 0, width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            texture->PixelAt(x, y)[0] = static_cast<unsigned char>(x * 4 + y * 2);
        }
    }
    return texture;
}

SingleLayer Layer(std::shared_ptr<Image<unsigned char>> texture, int mode = 0) {
    SingleLayer layer;
    layer.enabled = true;
    layer.mode = mode;
    layer.image = std::move(texture);
    return layer;
}

}  // namespace

TEST(TextureBlend, ModeTargetsAndInversion) {
    struct Case {
        int mode;
        float f, s, target;
    };
    const Case cases[] = {
        {0, 0.3f, 0.8f, 0.8f},                       // normal
        {1, 0.3f, 0.8f, 0.24f},                      // multiply
        {2, 0.3f, 0.8f, 1.0f - 0.2f * 0.7f},         // screen
        {3, 0.3f, 0.8f, 2.0f * 0.8f * 0.3f},         // overlay, dark tile
        {3, 0.7f, 0.8f, 1.0f - 2.0f * 0.2f * 0.3f},  // overlay, light tile
        {3, 0.5f, 0.8f, 0.8f},                       // 0.5 counts as dark
        {4, 0.3f, 0.8f, 0.8f},                       // lighten
        {4, 0.9f, 0.8f, 0.9f},
        {5, 0.3f, 0.8f, (1 - 1.6f) * 0.09f + 2 * 0.8f * 0.3f},  // soft light
        {6, 0.3f, 0.8f, 1.0f - 0.8f * 0.7f},                    // screen, inverted texture
        {7, 0.3f, 0.8f, 0.2f * 0.3f},                           // multiply, inverted texture
        {8, 0.3f, 0.8f, 0.2f},                                  // normal, inverted texture
        {9, 0.3f, 0.8f, 0.3f},                                  // unknown: unchanged
        {-1, 0.3f, 0.8f, 0.3f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(BlendTarget(c.mode, c.f, c.s), c.target, 1e-6f) << c.mode << " " << c.f;
    }
    const int inverted[9] = {8, 6, 7, 3, 7, 5, 1, 2, 0};
    for (int m = 0; m < 9; ++m) {
        EXPECT_EQ(EffectiveBlendMode(m, true), inverted[m]) << m;
        EXPECT_EQ(EffectiveBlendMode(m, false), m);
    }
    EXPECT_EQ(EffectiveBlendMode(9, true), 8);
    EXPECT_EQ(EffectiveBlendMode(42, true), 8);
    EXPECT_EQ(EffectiveBlendMode(42, false), 42);
}

// Every mode kernel against the mode's target, with and without alpha, both orientations.
TEST(TextureBlend, KernelsFollowTheirTargets) {
    for (bool baseline : {false, true}) {
        filmsimd::UseBaselineForTesting(baseline);
        for (int mode = 0; mode <= 9; ++mode) {
            for (bool alpha : {false, true}) {
                for (bool turned : {false, true}) {
                    auto tile = MakeImage(kRgb, {5, 7, 16, 10});  // 11 wide, 3 high
                    FillRandom(*tile, 30 + mode);
                    auto before = Clone(*tile);
                    // Turned, the texture is 3 wide and 4 high.
                    auto texture =
                        MakeTexture(alpha ? kRgba8 : kRgb8, turned ? 3 : 11, turned ? 11 : 3);
                    const float h = 0.7f;
                    BlendTexture(*tile, *texture, 3, h, mode, turned);
                    for (int r = 0; r < texture->Bounds().Height(); ++r) {
                        for (int c = 0; c < texture->Bounds().Width(); ++c) {
                            const unsigned char* q = texture->PixelAt(c, r);
                            const int tx = turned ? 5 + 10 - r : 5 + c;
                            const int ty = turned ? 7 + c : 7 + r;
                            const float weight = alpha ? float(q[3]) / 255.0f * h : h;
                            for (int k = 0; k < 3; ++k) {
                                const float f = before->PixelAt(tx, ty)[k];
                                const float g = BlendTarget(mode, f, float(q[k]) / 255.0f);
                                EXPECT_NEAR(tile->PixelAt(tx, ty)[k], f + (g - f) * weight, 1e-6f)
                                    << mode << alpha << turned << baseline;
                            }
                        }
                    }
                }
            }
        }
    }
    filmsimd::UseBaselineForTesting(false);
}

TEST(TextureBlend, FullWhiteAndTransparentTextures) {
    auto tile = MakeImage(kRgb, {0, 0, 4, 4}, 0.25f);
    auto white = std::make_shared<Image<unsigned char>>(kRgb8, PixelRect(0, 0, 4, 4));
    std::fill_n(white->Data(), white->rowStride * 4, 255);
    BlendTexture(*tile, *white, 3, 1.0f, 0, false);
    EXPECT_EQ(tile->PixelAt(2, 2)[1], 1.0f);

    auto clear = std::make_shared<Image<unsigned char>>(kRgba8, PixelRect(0, 0, 4, 4));
    std::fill_n(clear->Data(), clear->rowStride * 4, 200);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            clear->PixelAt(x, y)[3] = 0;
        }
    }
    for (int mode = 0; mode < 9; ++mode) {
        auto t = MakeImage(kRgb, {0, 0, 4, 4}, 0.25f);
        BlendTexture(*t, *clear, 3, 1.0f, mode, false);
        EXPECT_EQ(t->PixelAt(1, 3)[0], 0.25f) << mode;
    }
}

// A landscape picture with a portrait texture: turned a quarter turn clockwise, the texture's
// top row running down the picture's right edge. The texture has the turned picture's size, so
// the placement copies it pixel for pixel.
TEST(TextureBlend, QuarterTurnPlacement) {
    const PixelRect picture(0, 0, 8, 4);
    auto texture = MakeTexture(kGray8, 4, 8);
    for (int rule : {0, 1}) {
        SingleLayer layer = Layer(texture);
        layer.orientationRule = rule;
        auto tile = MakeImage(kGray, picture, 0.0f);
        ApplySingleLayer(layer, picture, *tile, 1.0f, 0.0f, {}, nullptr);
        if (rule == 1) {
            // Never turned: the 4 x 8 texture is scaled onto the 8 x 4 picture instead.
            EXPECT_NE(tile->PixelAt(7, 0)[0], texture->PixelAt(0, 0)[0] / 255.0f);
            continue;
        }
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Picture (x, y) shows texture (y, 7 - x).
                EXPECT_NEAR(tile->PixelAt(x, y)[0], texture->PixelAt(y, 7 - x)[0] / 255.0f, 1e-6f)
                    << x << "," << y;
            }
        }
    }
    // A square picture is never turned.
    auto square = MakeImage(kGray, {0, 0, 8, 8}, 0.0f);
    auto tall = MakeTexture(kGray8, 8, 8);
    ApplySingleLayer(Layer(tall), {0, 0, 8, 8}, *square, 1.0f, 0.0f, {}, nullptr);
    EXPECT_NEAR(square->PixelAt(3, 1)[0], tall->PixelAt(3, 1)[0] / 255.0f, 1e-6f);
}

// A mirrored placement goes through the resampler; on a smooth ramp of the picture's size it
// reproduces the mirrored geometry away from the picture's edges (its edge taps are its own
// business), so the checks stay four pixels inside.
TEST(TextureBlend, MirroringInBothOrientations) {
    auto inside = [](int x, int y, int w, int h) {
        return x >= 4 && y >= 4 && x < w - 4 && y < h - 4;
    };
    // Not turned: flipHorizontal shows texture column W - 1 - x at x, flipVertical row H - 1 - y.
    const PixelRect wide(0, 0, 32, 16);
    auto texture = MakeRamp(32, 16);
    for (bool vertical : {false, true}) {
        SingleLayer layer = Layer(texture);
        layer.flipHorizontal = !vertical;
        layer.flipVertical = vertical;
        auto tile = MakeImage(kGray, wide, 0.0f);
        ApplySingleLayer(layer, wide, *tile, 1.0f, 0.0f, {}, nullptr);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (inside(x, y, 32, 16)) {
                    const int sx = vertical ? x : 31 - x;
                    const int sy = vertical ? 15 - y : y;
                    EXPECT_NEAR(tile->PixelAt(x, y)[0], texture->PixelAt(sx, sy)[0] / 255.0f, 2e-3f)
                        << vertical << " " << x << "," << y;
                }
            }
        }
    }

    // Turned: flipHorizontal still mirrors left to right on the picture, flipVertical top to
    // bottom.
    auto portrait = MakeRamp(16, 32);
    for (bool vertical : {false, true}) {
        SingleLayer turned = Layer(portrait);
        auto plain = MakeImage(kGray, wide, 0.0f);
        ApplySingleLayer(turned, wide, *plain, 1.0f, 0.0f, {}, nullptr);
        turned.flipHorizontal = !vertical;
        turned.flipVertical = vertical;
        auto mirrored = MakeImage(kGray, wide, 0.0f);
        ApplySingleLayer(turned, wide, *mirrored, 1.0f, 0.0f, {}, nullptr);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (inside(x, y, 32, 16)) {
                    const float expected =
                        vertical ? plain->PixelAt(x, 15 - y)[0] : plain->PixelAt(31 - x, y)[0];
                    EXPECT_NEAR(mirrored->PixelAt(x, y)[0], expected, 2e-3f)
                        << vertical << " " << x << "," << y;
                }
            }
        }
    }
}

// Placing the texture tile by tile gives the same picture as placing it over the whole output,
// turned or not, mirrored, zoomed, protected or tiled.
TEST(TextureBlend, TilesMatchTheWholePicture) {
    const PixelRect picture(0, 0, 90, 60);
    struct Variant {
        bool portraitTexture, flipH, flipV, tile;
        float zoom, protect;
        int mode;
    };
    const Variant variants[] = {
        {false, false, false, false, 1.0f, 0.0f, 0}, {true, false, false, false, 1.0f, 0.25f, 2},
        {false, true, false, false, 2.0f, 0.5f, 3},  {true, true, true, false, 1.5f, 0.0f, 5},
        {false, false, true, true, 1.0f, 0.25f, 1},  {true, false, false, true, 1.0f, 0.0f, 8},
    };
    for (const Variant& v : variants) {
        auto texture =
            MakeTexture(kRgba8, v.portraitTexture ? 23 : 37, v.portraitTexture ? 41 : 19);
        SingleLayer layer = Layer(texture, v.mode);
        layer.flipHorizontal = v.flipH;
        layer.flipVertical = v.flipV;
        layer.tile = v.tile;
        layer.zoom = v.zoom;
        layer.opacity = 0.8f;
        const TextureCentre centre{0.3f, 0.6f};
        auto whole = MakeImage(kRgb, picture);
        FillRandom(*whole, 3);
        auto source = Clone(*whole);
        ApplySingleLayer(layer, picture, *whole, 0.9f, v.protect, centre, nullptr);
        for (const PixelRect t : picture.SplitIntoTiles(6)) {
            auto part = CreateFloatBuffer(kRgb, t);
            part->CopyFrom(*source);
            ApplySingleLayer(layer, picture, *part, 0.9f, v.protect, centre, nullptr);
            EXPECT_EQ(MaxDifference(*part, *whole, t), 0.0f)
                << v.portraitTexture << v.flipH << v.flipV << v.tile << " zoom " << v.zoom;
        }
    }
}

TEST(TextureBlend, ZoomShowsTheMiddleAboutTheCentre) {
    // A texture of the picture's size, zoomed 2: picture pixel x shows texture x / 2 + W / 4.
    const PixelRect picture(0, 0, 64, 32);
    auto texture = std::make_shared<Image<unsigned char>>(kGray8, picture);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            texture->PixelAt(x, y)[0] = static_cast<unsigned char>(x * 4);
        }
    }
    SingleLayer layer = Layer(texture);
    layer.zoom = 2.0f;
    auto tile = MakeImage(kGray, picture, 0.0f);
    ApplySingleLayer(layer, picture, *tile, 1.0f, 0.0f, {}, nullptr);
    for (int x : {8, 20, 32, 44, 56}) {
        EXPECT_NEAR(tile->PixelAt(x, 16)[0] * 255.0f, (x / 2.0f + 16.0f - 0.25f) * 4.0f, 2.5f) << x;
    }
}

TEST(TextureBlend, ProtectedCentre) {
    // The default protection halves the texture's alpha near the point and leaves it whole far
    // away; from 0.5 on the texture vanishes at the point.
    const PixelRect placement(0, 0, 200, 100);
    for (const auto& [protect, atCentre] : {std::pair{0.25f, 127}, std::pair{0.5f, 0}}) {
        auto placed = std::make_unique<Image<unsigned char>>(kRgba8, placement);
        std::fill_n(placed->Data(), placed->rowStride * 100, 255);
        ProtectCenter(*placed, placement, protect, {0.5f, 0.5f}, 1.0f);
        EXPECT_EQ(placed->PixelAt(100, 50)[3], atCentre) << protect;
        EXPECT_EQ(placed->PixelAt(0, 0)[3], 255) << protect;
        EXPECT_EQ(placed->PixelAt(100, 50)[0], 255);  // colour untouched
    }
    // Radii of the default: halved out to 0.318 of half the shorter side, whole from 1.14.
    auto placed = std::make_unique<Image<unsigned char>>(kRgba8, placement);
    std::fill_n(placed->Data(), placed->rowStride * 100, 255);
    ProtectCenter(*placed, placement, 0.25f, {0.5f, 0.5f}, 1.0f);
    EXPECT_EQ(placed->PixelAt(100 + 15, 50)[3], 127);  // 0.30 of 50
    EXPECT_GT(placed->PixelAt(100 + 20, 50)[3], 127);  // 0.40
    EXPECT_LT(placed->PixelAt(100 + 56, 50)[3], 255);  // 1.12
    EXPECT_EQ(placed->PixelAt(100 + 58, 50)[3], 255);  // 1.16

    // Protect 0 skips the step: the result equals the unprotected blend exactly.
    const PixelRect picture(0, 0, 40, 30);
    auto texture = MakeTexture(kRgb8, 40, 30);
    auto a = MakeImage(kRgb, picture, 0.5f);
    auto b = MakeImage(kRgb, picture, 0.5f);
    ApplySingleLayer(Layer(texture), picture, *a, 1.0f, 0.0f, {0.5f, 0.5f}, nullptr);
    BlendTexture(*b, *texture, 3, 1.0f, 0, false);
    EXPECT_TRUE(BitwiseEqual(*a, *b));
    // Full protection at the point leaves the tile alone there, also mirrored.
    for (bool flip : {false, true}) {
        SingleLayer layer = Layer(texture);
        layer.flipHorizontal = flip;
        auto c = MakeImage(kRgb, picture, 0.5f);
        ApplySingleLayer(layer, picture, *c, 1.0f, 1.0f, {0.25f, 0.5f}, nullptr);
        EXPECT_EQ(c->PixelAt(10, 15)[0], 0.5f) << flip;
        EXPECT_NE(c->PixelAt(39, 0)[0], 0.5f) << flip;
    }
}

TEST(TextureBlend, ColourModels) {
    // A gray texture on an RGB tile is spread to all three channels.
    const PixelRect picture(0, 0, 4, 4);
    auto gray = MakeTexture(kGray8, 4, 4);
    auto rgbTile = MakeImage(kRgb, picture, 0.0f);
    ApplySingleLayer(Layer(gray), picture, *rgbTile, 1.0f, 0.0f, {}, nullptr);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(rgbTile->PixelAt(2, 1)[c], gray->PixelAt(2, 1)[0] / 255.0f, 1e-6f);
    }
    // An RGB texture on a gray tile blends through its luminance.
    auto rgb = MakeTexture(kRgb8, 4, 4);
    auto grayTile = MakeImage(kGray, picture, 0.0f);
    ApplySingleLayer(Layer(rgb), picture, *grayTile, 1.0f, 0.0f, {}, nullptr);
    const unsigned char* p = rgb->PixelAt(3, 2);
    const double y = std::floor(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2] + 0.5);
    EXPECT_NEAR(grayTile->PixelAt(3, 2)[0], float(y) / 255.0f, 1e-6f);
}

TEST(TextureBlend, TilingRepeatsFromTheTextureCorner) {
    auto texture = MakeTexture(kGray8, 3, 2);
    Image<unsigned char> placed(kGray8, PixelRect(-4, -3, 5, 4));
    TileTexture(*texture, placed);
    for (int y = -3; y < 4; ++y) {
        for (int x = -4; x < 5; ++x) {
            EXPECT_EQ(placed.PixelAt(x, y)[0],
                      texture->PixelAt(PositiveMod(x, 3), PositiveMod(y, 2))[0]);
        }
    }
}

TEST(TextureBlend, PreparedPasses) {
    ParameterSet set;
    set[Key::TLop] = 70;
    set[Key::TLpr] = 25;
    const TexturePass missing = PrepareEffectsTexturePass(set);
    EXPECT_FLOAT_EQ(missing.opacity, 0.7f);
    EXPECT_FLOAT_EQ(missing.protect, 0.25f);
    EXPECT_EQ(missing.centre.x, 0.5f);  // no TLcp: the middle
    set[Key::TLcp] = QString("0.25 0.75");
    const TexturePass effects = PrepareEffectsTexturePass(set);
    EXPECT_EQ(effects.centre.x, 0.25f);
    EXPECT_EQ(effects.centre.y, 0.75f);
    const TexturePass border = PrepareBorderTexturePass(set);
    EXPECT_EQ(border.opacity, 1.0f);
    EXPECT_EQ(border.protect, 0.0f);
    EXPECT_EQ(border.centre.y, 0.75f);
}

TEST(TextureBlend, PassOverLayersAndProgress) {
    const PixelRect picture(0, 0, 10, 10);
    TextureLayerList list;
    list.layers.clear();
    for (int i = 0; i < 3; ++i) {
        auto layer = std::make_shared<SingleLayer>(Layer(MakeTexture(kGray8, 10, 10), 1));
        layer->enabled = i != 1;  // the middle layer is off
        list.layers.push_back(layer);
    }
    auto tile = MakeImage(kGray, picture, 1.0f);
    RecordingSink sink;
    ApplyTextureLayers(list, picture, &sink, *tile, 1.0f, 0.0f, {});
    // Layer 0 over 0 .. 1/3, layer 2 over 2/3 .. 1: four values each.
    ASSERT_EQ(sink.values.size(), 8u);
    EXPECT_DOUBLE_EQ(sink.values[0], 0.0);
    EXPECT_NEAR(sink.values[3], 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(sink.values[4], 2.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(sink.values[7], 1.0);
    // Two multiplies of the same texture: f x s x s.
    const float s = list.layers[0]->image->PixelAt(4, 6)[0] / 255.0f;
    EXPECT_NEAR(tile->PixelAt(4, 6)[0], s * s, 1e-6f);
}

// Loading texture files into layers: colour part with mask, PNG, caching, the placeholder and
// the Textures-folder containment of file names. Fixtures are written by the test itself.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "FilmTestSupport.h"
#include "film/effects/TextureFiles.h"

namespace {

// Writes small picture files into a temporary Textures folder, loads them into SingleLayer objects
// and checks the resulting pixels, layout and flags. Loading goes one of two ways: LoadTextures
// works through a TextureLayerList, or ResolveTexturePath turns one name into a path that
// LoadLayerImage reads. The folder exists before each test body runs, but a picture has to be on
// disk before the load that needs it. The last test checks path resolution alone and writes no
// file.
class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // The trailing slash stays, because Path() joins folder and name without adding one.
        folder = root.path() + QStringLiteral("/Textures/");
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    QString Path(const QString& name) const { return folder + name; }

    // An RGB picture: left half orange, right half blue.
    void WriteColour(const QString& name, int w, int h) const {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                image.setPixel(x, y, x < w / 2 ? qRgb(250, 130, 10) : qRgb(20, 40, 230));
            }
        }
        // JPEG is lossy even at quality 95, which is why colour samples are compared with a
        // tolerance. A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(image.save(Path(name), "JPEG", 95));
    }

    // A gray mask: top half 255, bottom half 0, saved as a one-channel JPEG.
    void WriteMask(const QString& name, int w, int h) const {
        QImage image(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            // One byte per pixel, so w bytes cover a row's pixels. With h = 50, rows 0 to 24
            // become 255 and rows 25 to 49 become 0.
            std::memset(image.scanLine(y), y < h / 2 ? 255 : 0, static_cast<size_t>(w));
        }
        ASSERT_TRUE(image.save(Path(name), "JPEG", 95));
    }

    static void ExpectPlaceholder(const SingleLayer& layer) {
        // Returns before a null image is dereferenced below. The steps 9 and 7 reach y = 99 and x
        // = 98, so the samples span the whole picture.
        ASSERT_TRUE(layer.image);
        EXPECT_EQ(layer.image->Bounds(), PixelRect(0, 0, 100, 100));
        EXPECT_EQ(layer.image->layout.colorChannels, 3);
        EXPECT_TRUE(layer.image->layout.hasAlpha);
        for (int y = 0; y < 100; y += 9) {
            for (int x = 0; x < 100; x += 7) {
                for (int c = 0; c < 4; ++c) {
                    EXPECT_EQ(layer.image->PixelAt(x, y)[c], 0);
                }
            }
        }
        EXPECT_FALSE(layer.enabled);
        EXPECT_FALSE(layer.loaded);
    }

    // Returns a copy of the list's shared pointer, so the test sees what LoadTextures changes in
    // the layer. The text has nine fields parted by *^*, the file name first.
    static std::shared_ptr<SingleLayer> EnabledLayer(TextureLayerList& list, const QString& name) {
        std::shared_ptr<SingleLayer>& layer = list.At(list.AddLayer());
        layer->FromString(name + QStringLiteral("*^*2*^*0*^*1*^*1*^*0*^*0*^*0*^*0"));
        return layer;
    }

    QTemporaryDir root;
    QString folder;
};

TEST_F(TextureFiles, ColourPartWithGrayJpegMaskGetsAlpha) {
    WriteColour(QStringLiteral("frame_rgb.jpg"), 64, 40);
    // The colour part is wider and the mask taller: the expected size is min(64, 48) = 48 by
    // min(40, 50) = 40, which neither file has by itself.
    WriteMask(QStringLiteral("frame_alpha.jpg"), 48, 50);
    // The mask really decodes as Qt 6's one-channel gray format.
    EXPECT_EQ(QImageReader(Path(QStringLiteral("frame_alpha.jpg"))).read().format(),
              QImage::Format_Grayscale8);

    TextureLayerList list;
    list.folder = folder;
    // Only the colour file is named; the loader has to find frame_alpha.jpg from the _rgb name.
    auto layer = EnabledLayer(list, QStringLiteral("frame_rgb.jpg"));
    LoadTextures(list);
    ASSERT_TRUE(layer->loaded);
    EXPECT_TRUE(layer->enabled);
    const Image<unsigned char>& image = *layer->image;
    EXPECT_EQ(image.Bounds(), PixelRect(0, 0, 48, 40));  // the overlap of both files
    EXPECT_EQ(image.layout.mode, PixelLayout::kModeRGB);
    EXPECT_EQ(image.layout.colorChannels, 3);
    ASSERT_TRUE(image.layout.hasAlpha);
    EXPECT_EQ(image.layout.AlphaPosition(), 3);
    // (5, 5) lies left of x = 32 and above mask row 25: orange and opaque. (40, 35) lies right and
    // below: blue with alpha 0. Blue is still expected near 230 there, so colour is not multiplied
    // by alpha.
    const unsigned char* orangeTop = image.PixelAt(5, 5);
    const unsigned char* blueBottom = image.PixelAt(40, 35);
    EXPECT_NEAR(orangeTop[0], 250, 6);
    EXPECT_NEAR(orangeTop[1], 130, 6);
    EXPECT_NEAR(orangeTop[3], 255, 3);
    EXPECT_NEAR(blueBottom[2], 230, 6);
    EXPECT_NEAR(blueBottom[3], 0, 3);
}

TEST_F(TextureFiles, ColourPartWithoutMaskHasNoAlpha) {
    WriteColour(QStringLiteral("dust_rgb.jpg"), 30, 20);
    SingleLayer layer;
    layer.FromString(QStringLiteral("dust_rgb.jpg*^*2*^*0*^*0.6*^*1*^*0*^*0*^*0*^*0"));
    LoadLayerImage(layer, ResolveTexturePath(folder, layer.fileName));
    ASSERT_TRUE(layer.loaded);
    EXPECT_EQ(layer.image->Bounds(), PixelRect(0, 0, 30, 20));
    EXPECT_EQ(layer.image->layout.colorChannels, 3);
    EXPECT_FALSE(layer.image->layout.hasAlpha);
    EXPECT_EQ(layer.image->rowStride % 4, 0);  // rows padded to 4 bytes (90 -> 92)
}

TEST_F(TextureFiles, PngFormsAndGrayDetection) {
    struct Case {
        const char* name;
        QImage image;
        int channels;
        bool alpha;
        int sample0;  // of pixel (1, 1)
        int alpha0;
    };
    QImage grayAlpha(8, 6, QImage::Format_ARGB32);
    grayAlpha.fill(qRgba(90, 90, 90, 128));
    QImage rgbAlpha(8, 6, QImage::Format_ARGB32);
    rgbAlpha.fill(qRgba(200, 100, 50, 30));
    // An 8-bit palette image counts as gray when its palette is the gray ramp (Qt's rule).
    QImage indexed(8, 6, QImage::Format_Indexed8);
    QList<QRgb> ramp;
    for (int i = 0; i < 256; ++i) {
        ramp.append(qRgb(i, i, i));
    }
    indexed.setColorTable(ramp);
    indexed.fill(77);
    QImage shortPalette(8, 6, QImage::Format_Indexed8);
    // Both entries are gray, but entry 1 holds 77 and not 1, so this is no ramp and three channels
    // are expected.
    shortPalette.setColorTable({qRgb(0, 0, 0), qRgb(77, 77, 77)});
    shortPalette.fill(1);
    QImage colourIndexed(8, 6, QImage::Format_Indexed8);
    colourIndexed.setColorTable({qRgb(10, 200, 30)});
    colourIndexed.fill(0);
    QImage gray16(8, 6, QImage::Format_Grayscale16);
    gray16.fill(QColor(120, 120, 120));
    // Every pixel is opaque, yet the case expects alpha, so its presence cannot hinge on a value
    // below 255.
    QImage deep(8, 6, QImage::Format_RGBA64);
    deep.fill(QColor(0, 255, 0, 255));
    Case cases[] = {
        {"grayalpha.png", grayAlpha, 1, true, 90, 128},
        {"rgbalpha.png", rgbAlpha, 3, true, 200, 30},
        {"indexed.png", indexed, 1, false, 77, -1},
        {"shortpalette.png", shortPalette, 3, false, 77, -1},
        {"colourindexed.png", colourIndexed, 3, false, 10, -1},
        {"deep.png", deep, 3, true, 0, 255},
        {"gray16.png", gray16, 1, false, 120, -1},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(c.image.save(Path(QString::fromUtf8(c.name)), "PNG")) << c.name;
        SingleLayer layer;
        layer.enabled = true;
        layer.SetFileName(QString::fromUtf8(c.name));
        LoadLayerImage(layer, ResolveTexturePath(folder, layer.fileName));
        ASSERT_TRUE(layer.loaded) << c.name;
        const Image<unsigned char>& image = *layer.image;
        EXPECT_EQ(image.Bounds(), PixelRect(0, 0, 8, 6)) << c.name;
        EXPECT_EQ(image.layout.colorChannels, c.channels) << c.name;
        EXPECT_EQ(image.layout.mode,
                  c.channels == 1 ? PixelLayout::kModeGray : PixelLayout::kModeRGB);
        EXPECT_EQ(image.layout.hasAlpha, c.alpha) << c.name;
        EXPECT_EQ(image.PixelAt(1, 1)[0], c.sample0) << c.name;
        if (c.alpha) {
            EXPECT_EQ(image.PixelAt(1, 1)[image.layout.AlphaPosition()], c.alpha0) << c.name;
        }
    }
}

TEST_F(TextureFiles, MissingOrRefusedFilesGiveThePlaceholderAndAreRetried) {
    TextureLayerList list;
    list.folder = folder;
    auto missing = EnabledLayer(list, QStringLiteral("nothing_rgb.jpg"));
    auto escaping = EnabledLayer(list, QStringLiteral("../outside.png"));
    auto absolute = EnabledLayer(list, QDir::tempPath() + QStringLiteral("/elsewhere.png"));
    auto unknown = EnabledLayer(list, QStringLiteral("frame.bmp"));
    auto disabled = EnabledLayer(list, QStringLiteral("nothing.png"));
    disabled->enabled = false;
    // Both files exist, so their placeholders come from a refusal and not from a failed search:
    // ../outside.png leaves the folder, and .bmp is not an accepted type.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::white);
    ASSERT_TRUE(small.save(root.path() + QStringLiteral("/outside.png")));
    ASSERT_TRUE(small.save(Path(QStringLiteral("frame.bmp")), "BMP"));

    LoadTextures(list);
    for (const auto& layer : {missing, escaping, absolute, unknown}) {
        SCOPED_TRACE(layer->fileName.toStdString());
        ExpectPlaceholder(*layer);
    }
    EXPECT_FALSE(disabled->image);  // disabled layers are not loaded

    // The next refresh enables the layer again; once the file is there it loads.
    missing->FromString(QStringLiteral("nothing_rgb.jpg*^*2*^*0*^*1*^*1*^*0*^*0*^*0*^*0"));
    WriteColour(QStringLiteral("nothing_rgb.jpg"), 10, 10);
    // The name is unchanged, but the failed load left loaded false, so the file is tried again
    // instead of the placeholder being kept like a cached image.
    LoadTextures(list);
    EXPECT_TRUE(missing->loaded);
    EXPECT_EQ(missing->image->Bounds(), PixelRect(0, 0, 10, 10));
}

// A mask that exists but cannot be decoded is not treated like a missing one. Without a mask file
// the colour part loads with no alpha; here the layer gets the placeholder.
TEST_F(TextureFiles, UnreadableMaskFailsTheWholeLayer) {
    WriteColour(QStringLiteral("leak_rgb.jpg"), 10, 10);
    QFile mask(Path(QStringLiteral("leak_alpha.jpg")));
    ASSERT_TRUE(mask.open(QIODevice::WriteOnly));
    mask.write("not a jpeg at all");
    mask.close();
    SingleLayer layer;
    layer.enabled = true;
    layer.SetFileName(QStringLiteral("leak_rgb.jpg"));
    LoadLayerImage(layer, ResolveTexturePath(folder, layer.fileName));
    ExpectPlaceholder(layer);
}

TEST_F(TextureFiles, LoadedImageIsCachedUntilTheNameChanges) {
    WriteColour(QStringLiteral("a_rgb.jpg"), 12, 12);
    WriteColour(QStringLiteral("b_rgb.jpg"), 14, 14);
    TextureLayerList list;
    list.folder = folder;
    auto layer = EnabledLayer(list, QStringLiteral("a_rgb.jpg"));
    LoadTextures(list);
    // Holding the pointer keeps the first image alive, so an equal pointer later means the same
    // object and not a new one at a reused address.
    const auto first = layer->image;
    ASSERT_TRUE(layer->loaded);
    // With the file gone a second read would fail, so only the cache can still supply the picture.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("a_rgb.jpg"))));
    // The second field changes from 2 to 0 while the name stays: such a change must not drop the
    // image.
    layer->FromString(QStringLiteral("a_rgb.jpg*^*0*^*0*^*1*^*1*^*0*^*0*^*0*^*0"));
    LoadTextures(list);
    EXPECT_EQ(layer->image, first);  // the same name keeps the cached image
    EXPECT_TRUE(layer->enabled);
    layer->FromString(QStringLiteral("b_rgb.jpg*^*0*^*0*^*1*^*1*^*0*^*0*^*0*^*0"));
    // FromString itself clears the loaded state on a new name, before LoadTextures runs.
    EXPECT_FALSE(layer->loaded);
    LoadTextures(list);
    EXPECT_EQ(layer->image->Bounds(), PixelRect(0, 0, 14, 14));
}

TEST_F(TextureFiles, FileNamesResolveInsideTheTexturesFolderOnly) {
    const QString clean = QDir::cleanPath(folder);
    struct Case {
        QString folder, name, path;
    };
    // An empty path means the name is refused. The files and sub need not exist: sub/../x.png
    // steps in and out and stays inside, while sub/../../x.png goes one level further up and is
    // refused. An absolute name passes only when its cleaned form lies in the folder.
    const Case cases[] = {
        {folder, QStringLiteral("dust6_rgb.jpg"), clean + QStringLiteral("/dust6_rgb.jpg")},
        {folder, QStringLiteral("sub/../x.png"), clean + QStringLiteral("/x.png")},
        {folder, QStringLiteral("../x.png"), QString()},
        {folder, QStringLiteral("sub/../../x.png"), QString()},
        {folder, clean + QStringLiteral("/y.png"), clean + QStringLiteral("/y.png")},
        {folder, clean + QStringLiteral("/../y.png"), QString()},
        {folder, QStringLiteral("/etc/passwd"), QString()},
        {folder, QString(), QString()},
        {QString(), QStringLiteral("x.png"), QString()},
        {QStringLiteral("/Textures/"), QStringLiteral("x.png"), QString()},  // no factory root
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveTexturePath(c.folder, c.name), c.path)
            << c.folder.toStdString() << " + " << c.name.toStdString();
    }
}

}  // namespace

// The texture catalogue of one kind, from folders made here.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QMap>
#include <QTemporaryDir>

#include "controls/TextureCatalog.h"
#include "model/ParameterKeys.h"
#include "support/ControlsTestSupport.h"

namespace {

// Checks how a folder of texture files becomes a list, what the lookups on that list return, how a
// setting file and a thumbnail are loaded, and that the shipped names stay distinct when cut. The
// fixture gives each test an empty temporary folder; Add writes one texture into it and
// ScanTextures reads the folder back. Tests index the list by position, so they depend on its
// order by name. The last test uses no fixture and reads the name table from the source tree
// instead.
class TextureCatalogTest : public testing::Test {
protected:
    void SetUp() override { App(); }
    QString Folder() const { return dir.path(); }
    // The layer text is made from the image's file name, so a test can tell from an entry's text
    // which file it was read from.
    void Add(const QString& file, const QString& base, const QString& kind, const QString& name,
             const QString& category = QStringLiteral("Frames")) {
        WriteTexture(Folder(), file, base, kind, category, name, LayerText(file));
    }
    // QTemporaryDir deletes the folder together with the fixture, so no texture carries over into
    // the next test.
    QTemporaryDir dir;
};

TEST_F(TextureCatalogTest, ScanListsTheKindWithItsPaths) {
    Add(QStringLiteral("a_rgb.jpg"), QStringLiteral("a"), QStringLiteral("Border"),
        QStringLiteral("A"));
    Add(QStringLiteral("b_rgba.png"), QStringLiteral("b"), QStringLiteral("LightLeak"),
        QStringLiteral("B"));
    // This kind is the one asked for, but the file name lacks the "_rgb" ending, so the scan must
    // leave it out.
    Add(QStringLiteral("c.jpg"), QStringLiteral("c"), QStringLiteral("Border"),
        QStringLiteral("C"));
    // An upper-case ending is still accepted as an image, but it is not cut off to form the base:
    // the setting is looked for in X_RGB.JPG.f1s, which is why the base given here is the whole
    // file name.
    Add(QStringLiteral("X_RGB.JPG"), QStringLiteral("X_RGB.JPG"), QStringLiteral("Border"),
        QStringLiteral("X"));
    // The ending occurs twice and both are cut off, so the setting file is old.f1s and not
    // old_rgb.jpg.f1s.
    Add(QStringLiteral("old_rgb.jpg_rgb.jpg"), QStringLiteral("old"), QStringLiteral("Border"),
        QStringLiteral("Old"));
    Add(QStringLiteral(".hidden_rgb.jpg"), QStringLiteral(".hidden"), QStringLiteral("Border"),
        QStringLiteral("Hidden"));

    const TextureList borders = ScanTextures(Folder(), QStringLiteral("Border"));
    ASSERT_EQ(borders.size(), 3u);  // a, old, X; never c.jpg, the light leak or the hidden file
    EXPECT_EQ(borders[0]->name, QStringLiteral("A"));
    EXPECT_EQ(borders[0]->imagePath, Folder() + QStringLiteral("/a_rgb.jpg"));
    EXPECT_EQ(borders[0]->thumbnailPath, Folder() + QStringLiteral("/a_thumb.png"));
    EXPECT_EQ(borders[0]->settingPath, Folder() + QStringLiteral("/a.f1s"));
    EXPECT_EQ(borders[0]->category, QStringLiteral("Frames"));
    EXPECT_TRUE(borders[0]->settingLoaded);
    EXPECT_EQ(borders[1]->settingPath, Folder() + QStringLiteral("/old.f1s"));
    EXPECT_EQ(borders[2]->settingPath, Folder() + QStringLiteral("/X_RGB.JPG.f1s"));
    // The text equals the one Add derived from a_rgb.jpg, which shows that the entry was paired
    // with its own setting file.
    EXPECT_EQ(TextureLayerText(*borders[0], Key::TBLy), LayerText(QStringLiteral("a_rgb.jpg")));
    EXPECT_EQ(TextureLayerText(*borders[0], Key::TDLy), QString());

    EXPECT_EQ(ScanTextures(Folder(), QStringLiteral("LightLeak")).size(), 1u);
    // A folder that does not exist gives an empty list, the same as a folder without textures.
    EXPECT_TRUE(ScanTextures(Folder() + QStringLiteral("/none"), QStringLiteral("Border")).empty());
}

// Digits are compared as characters, not as numbers: "Frame 10" comes before "Frame 2" because '1'
// is less than '2'. Capitals come before small letters, so "frame 3" is last.
TEST_F(TextureCatalogTest, NamesSortByCodeUnitsAndLookupMatchesWholeFileNames) {
    Add(QStringLiteral("f3_rgb.jpg"), QStringLiteral("f3"), QStringLiteral("Border"),
        QStringLiteral("frame 3"), QStringLiteral("b"));
    Add(QStringLiteral("f2_rgb.jpg"), QStringLiteral("f2"), QStringLiteral("Border"),
        QStringLiteral("Frame 2"), QStringLiteral("a"));
    Add(QStringLiteral("xa_rgb.jpg"), QStringLiteral("xa"), QStringLiteral("Border"),
        QStringLiteral("Frame 10"), QStringLiteral("b"));
    const TextureList textures = ScanTextures(Folder(), QStringLiteral("Border"));
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0]->name, QStringLiteral("Frame 10"));
    EXPECT_EQ(textures[1]->name, QStringLiteral("Frame 2"));
    EXPECT_EQ(textures[2]->name, QStringLiteral("frame 3"));
    // In list order the categories are b, a, b. The result is sorted and holds each one once.
    EXPECT_EQ(TextureCategories(textures), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // "a_rgb.jpg" is the tail of "xa_rgb.jpg". A lookup that only compared the end of the path
    // would return the wrong texture here.
    EXPECT_EQ(FindTextureByFileName(textures, QStringLiteral("a_rgb.jpg")), nullptr);
    EXPECT_EQ(FindTextureByFileName(textures, QStringLiteral("xa_rgb.jpg")), textures[0].get());
    // The lookup respects case, although the scan accepts the ending in either case.
    EXPECT_EQ(FindTextureByFileName(textures, QStringLiteral("f2_RGB.jpg")), nullptr);
    EXPECT_EQ(FindTextureByFileName(textures, QString()), nullptr);
}

// E, F and H share category A while G is alone in B. That covers both a choice between two
// siblings and the case with none.
TEST_F(TextureCatalogTest, RandomSiblingStaysInTheCategory) {
    for (const char* name : {"E", "F", "H"})
        Add(QStringLiteral("%1_rgb.jpg").arg(QLatin1String(name)), QLatin1String(name),
            QStringLiteral("Border"), QLatin1String(name), QStringLiteral("A"));
    Add(QStringLiteral("G_rgb.jpg"), QStringLiteral("G"), QStringLiteral("Border"),
        QStringLiteral("G"), QStringLiteral("B"));
    const TextureList textures = ScanTextures(Folder(), QStringLiteral("Border"));
    ASSERT_EQ(textures.size(), 4u);  // E F G H
    // These indexes rely on the sort by name: E is 0, F is 1, G is 2 and H is 3.
    TextureDef& e = *textures[0];
    TextureDef& g = *textures[2];
    RandomGenerator random(12345);
    // With no other texture in its category the result is null, not the texture itself, so callers
    // have to check for it.
    EXPECT_EQ(RandomSibling(textures, g, random), nullptr);

    int f = 0;
    int h = 0;
    for (int i = 0; i < 400; ++i) {
        TextureDef* sibling = RandomSibling(textures, e, random);
        ASSERT_NE(sibling, nullptr);
        ASSERT_NE(sibling, &e);
        ASSERT_EQ(sibling->category, QStringLiteral("A"));
        (sibling->name == QStringLiteral("F") ? f : h) += 1;
    }
    // With two equally likely siblings, 400 draws give about 200 each with a standard deviation of
    // 10. A bound of 150 is five deviations away, so it fails for a lopsided choice but not for
    // ordinary scatter.
    EXPECT_GT(f, 150);
    EXPECT_GT(h, 150);

    // A fixed seed gives a fixed choice: the draw is the generator's, nothing else.
    RandomGenerator first(7);
    // Two fresh generators are needed because the one used above has already advanced by hundreds
    // of draws.
    RandomGenerator second(7);
    EXPECT_EQ(RandomSibling(textures, e, first), RandomSibling(textures, e, second));
}

TEST_F(TextureCatalogTest, UnreadableSettingLeavesTypeAndCategoryEmpty) {
    TextureDef texture;
    texture.name = QStringLiteral("kept");
    texture.settingPath = Folder() + QStringLiteral("/missing.f1s");
    LoadTextureSettingFile(texture);
    // The flag is set although no file could be read, so it records that loading was tried, not
    // that it succeeded.
    EXPECT_TRUE(texture.settingLoaded);
    EXPECT_TRUE(texture.type.isEmpty());
    EXPECT_TRUE(texture.category.isEmpty());
    // The name set before the call survives, so a texture with a missing setting can still be
    // shown under it.
    EXPECT_EQ(texture.name, QStringLiteral("kept"));
}

}  // namespace

namespace {

// Two textures of one kind never look alike once their names are cut to the control's 80 and
// the pop-up list's 100 pixels, in the English and in the Japanese interface font.
// The thumbnail fits the chooser's 100 x 100 square in logical pixels and holds as many device
// pixels as the screen has and the file gives; it is never enlarged.
TEST_F(TextureCatalogTest, ThumbnailFitsTheIconSquareAtTheScreensDevicePixels) {
    // The logical height is rounded before it is scaled. For 240 x 160 the width becomes 100 and
    // the height 66.67, rounded to 67; at ratio 2 that gives 134 pixels, not 133, and at 1.5 it
    // gives 100.5, rounded to 101. The 120 x 80 file has fewer pixels than the 200 x 134 wanted,
    // so it keeps them and is shown at 120 / 100 = 1.2 pixels per logical unit.
    const struct {
        QSize file;
        double ratio;
        QSize pixels;
        QSizeF logical;
    } cases[] = {
        {{240, 160}, 1.0, {100, 67}, {100, 67}},  // the shipped size, on a plain screen
        {{240, 160}, 2.0, {200, 134}, {100, 67}},
        {{240, 160}, 1.5, {150, 101}, {100, 67.33}},
        {{120, 80}, 2.0, {120, 80}, {100, 66.67}},  // all the file has
        {{100, 100}, 1.0, {100, 100}, {100, 100}},
        {{100, 100}, 2.0, {100, 100}, {100, 100}},
        {{60, 40}, 2.0, {60, 40}, {60, 40}},  // smaller than the square: its own size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.file.width() << "x" << c.file.height() << " at " << c.ratio);
        QImage picture(c.file, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // Each case overwrites the same file, and a new TextureDef is used so that no thumbnail
        // from an earlier case is reused.
        const QString path = Folder() + QStringLiteral("/t_thumb.png");
        ASSERT_TRUE(picture.save(path));
        TextureDef texture;
        texture.thumbnailPath = path;
        EnsureTextureThumbnail(texture, c.ratio);
        ASSERT_TRUE(texture.thumbnailLoaded);
        EXPECT_EQ(texture.thumbnail.size(), c.pixels);
        EXPECT_NEAR(texture.thumbnail.deviceIndependentSize().width(), c.logical.width(), 0.01);
        // The height has a wider tolerance than the width because it is the side that gets rounded
        // to whole pixels.
        EXPECT_NEAR(texture.thumbnail.deviceIndependentSize().height(), c.logical.height(), 0.5);
    }
    TextureDef missing;
    missing.thumbnailPath = Folder() + QStringLiteral("/none_thumb.png");
    EnsureTextureThumbnail(missing, 2.0);
    // As with settings, a failed load still sets the flag; the null thumbnail is what tells the
    // failure.
    EXPECT_TRUE(missing.thumbnailLoaded);
    EXPECT_TRUE(missing.thumbnail.isNull());
}

// Groups the names by kind, then cuts each one as the interface would for both fonts and both
// widths. A map from the cut text back to the full name finds a clash and lets the message quote
// both names.
TEST(FactoryTextureNames, StayDistinctWhenElided) {
    App();
    QFile table(QStringLiteral(EMULSOR_SOURCE_DIR "/content/textures/textures.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QStringList> namesByKind;
    bool header = true;
    while (!table.atEnd()) {
        // trimmed() removes the line break but also tabs at the end, so a row whose last cells are
        // empty splits into fewer cells.
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const QStringList cells = line.split(u'\t');
        if (header) {
            header = false;  // Base, Kind, Category, Name, ...
            continue;
        }
        // Guards the reads of cells 1 and 3 below and shows the offending row.
        ASSERT_GE(cells.size(), 4) << line.toStdString();
        namesByKind[cells[1]].append(cells[3]);
    }
    // Without this check a table that yielded no rows would leave the loops below nothing to
    // compare, and the test would pass.
    ASSERT_EQ(namesByKind.size(), 3);
    // Both families have to be installed. Qt silently substitutes another font for a missing one,
    // and the widths measured would then be that font's.
    for (const char* family : {"DejaVu Sans", "IPAPGothic"}) {
        QFont font(QString::fromLatin1(family));
        font.setPointSize(9);
        const QFontMetrics metrics(font);
        for (int width : {80, 100}) {
            for (auto kind = namesByKind.cbegin(); kind != namesByKind.cend(); ++kind) {
                // A new map for each kind: names of different kinds may look alike, since only
                // names within one kind are compared.
                QMap<QString, QString> seen;
                for (const QString& name : kind.value()) {
                    const QString shown = metrics.elidedText(name, Qt::ElideRight, width);
                    EXPECT_FALSE(seen.contains(shown))
                        << family << " " << width << " px: \"" << name.toStdString() << "\" and \""
                        << seen.value(shown).toStdString() << "\" both show as \""
                        << shown.toStdString() << "\"";
                    seen.insert(shown, name);
                }
            }
        }
    }
}

}  // namespace

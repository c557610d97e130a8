// The staged factory catalogue read back with the program's own readers: every main and section
// preset with its texts, the shipped counts, section values that match the references, the
// files the parameter defaults and the upgrade name, the texture settings and images, and the
// loader's refusal of tables that would make a bad catalogue.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <utility>
#include <vector>

#include "ContentTestSupport.h"
#include "content/FactoryTables.h"
#include "film/effects/TextureFiles.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/PresetNaming.h"
#include "model/SettingFile.h"
#include "model/SettingUpgrade.h"
#include "model/SingleLayer.h"

namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

ParameterSet ReadFile(const QString& path) {
    ParameterSet set = EmptySettingsRecord();
    EXPECT_TRUE(ReadSettingFile(path, set)) << Text(path);
    return set;
}

QString SectionPresetPath(const QString& folder, const QString& name) {
    return FactoryRoot() + QLatin1Char('/') + folder + QLatin1Char('/') +
           SectionPresetFileName(name);
}

QString MainPresetPath(const MainPreset& preset) {
    return FactoryRoot() + QStringLiteral("/Emulsor/") +
           MainPresetFileName(preset.category, preset.name);
}

// The keys a file holds, without the three locale maps every read set starts with.
QSet<int> KeysOf(const ParameterSet& set) {
    QSet<int> keys;
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        if (it.key() != Key::SEls && it.key() != Key::SElc && it.key() != Key::SEld &&
            it.key() != Key::SEna && it.key() != Key::SEca && it.key() != Key::SEde) {
            keys.insert(it.key());
        }
    }
    return keys;
}

TEST(FactoryCatalogue, SectionsShipTheirCounts) {
    const QMap<QString, int> expected = {
        {"ColorConversion", 11}, {"ColorFilter", 10}, {"ColorSaturation", 13}, {"Focus", 13},
        {"Grain", 17},           {"IR", 12},          {"SplitToning", 31},     {"Tone", 11},
        {"Vignette", 17},        {"Texture", 0},
    };
    QMap<QString, int> counted;
    for (const SectionPreset& preset : Tables().sectionPresets) {
        if (preset.name != FindSection(preset.folder)->neutralName) {
            ++counted[preset.folder];
        }
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_EQ(counted.value(it.key()), it.value()) << Text(it.key());
        // On disk: the neutral preset and the others, nothing else.
        const QStringList files = QDir(FactoryRoot() + QLatin1Char('/') + it.key())
                                      .entryList({QStringLiteral("*.f1s")}, QDir::Files);
        EXPECT_EQ(files.size(), it.value() + 1) << Text(it.key());
    }

    const QStringList mainFiles = QDir(FactoryRoot() + QStringLiteral("/Emulsor"))
                                      .entryList({QStringLiteral("*.f1s")}, QDir::Files);
    EXPECT_GE(Tables().mainPresets.size(), 300);
    EXPECT_EQ(mainFiles.size(), Tables().mainPresets.size());
    QSet<QString> categories;
    for (const MainPreset& preset : Tables().mainPresets) {
        categories.insert(preset.category);
    }
    for (const char* family :
         {"Color Negative", "Color Slide", "Cinema", "Instant", "Cross Processed",
          "Vintage & Faded", "Toy Camera", "Black & White Classic", "Black & White High Contrast",
          "Toned Prints", "Infrared"}) {
        EXPECT_TRUE(categories.contains(QLatin1String(family))) << family;
    }
}

TEST(FactoryCatalogue, SectionPresetsReadBackWithTheirTextsAndOnlyTheirKeys) {
    for (const SectionPreset& preset : Tables().sectionPresets) {
        SCOPED_TRACE(Text(preset.folder + QLatin1Char('/') + preset.name));
        const QString path = SectionPresetPath(preset.folder, preset.name);
        QString name, category, description;
        int mode = 0;
        // The section's chooser expects its own folder as the filter attribute.
        ASSERT_TRUE(ReadSettingInfo(path, preset.folder, name, category, description, &mode));
        EXPECT_EQ(name, preset.name);
        EXPECT_TRUE(category.isEmpty());  // factory section presets carry none
        EXPECT_EQ(description, preset.description);
        EXPECT_FALSE(description.isEmpty());
        EXPECT_EQ(mode, 0);  // no filter mode: the preset applies to its section only

        const ParameterSet set = ReadFile(path);
        const QList<int>& keys = FindSection(preset.folder)->keys;
        EXPECT_EQ(KeysOf(set), QSet<int>(keys.cbegin(), keys.cend()));
        for (int key : keys) {
            EXPECT_EQ(set.value(key), preset.values.value(key)) << Text(ParameterKeyText(key));
            EXPECT_EQ(set.value(key).metaType().id(), ParameterRegistry::Instance().TypeOf(key));
        }
    }
}

TEST(FactoryCatalogue, NeutralPresetsAreTheRegisteredDefaultsTheReferencesName) {
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    for (const SectionInfo& section : Sections()) {
        SCOPED_TRACE(Text(section.folder));
        const QString reference = registry.DefaultOf(section.referenceKey).toString();
        ASSERT_TRUE(reference.startsWith(QLatin1String("Factory: ")));
        const QString path = FactoryRoot() + QLatin1Char('/') + section.folder + QLatin1Char('/') +
                             reference.mid(9) + QStringLiteral(".f1s");
        ASSERT_TRUE(QFileInfo::exists(path)) << Text(path);
        QString name, category, description;
        ASSERT_TRUE(ReadSettingInfo(path, section.folder, name, category, description));
        EXPECT_EQ(name, section.neutralName);
        const ParameterSet set = ReadFile(path);
        for (int key : section.keys) {
            EXPECT_EQ(set.value(key), registry.DefaultOf(key)) << Text(ParameterKeyText(key));
        }
    }
}

// The window's neutral setting: each mode's registered defaults, named as the window looks
// them up.
TEST(FactoryCatalogue, NeutralMainPresetsHoldTheRegisteredDefaultsOfTheirMode) {
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    for (const auto& [name, mode] : {std::pair{QStringLiteral("Neutral"), Code::m7cf},
                                     std::pair{QStringLiteral("Neutral (B&W)"), Code::m7bw}}) {
        SCOPED_TRACE(Text(name));
        const QString path = FactoryRoot() + QStringLiteral("/Emulsor/") +
                             MainPresetFileName(QStringLiteral("Neutral"), name);
        QString readName, category, description;
        int readMode = 0;
        ASSERT_TRUE(ReadSettingInfo(path, QStringLiteral("Emulsor"), readName, category,
                                    description, &readMode));
        EXPECT_EQ(readName, name);
        EXPECT_EQ(category, QStringLiteral("Neutral"));
        EXPECT_EQ(readMode, mode);
        const ParameterSet set = ReadFile(path);
        for (const SectionInfo& section : Sections()) {
            if (section.mode != 0 && section.mode != mode) {
                continue;
            }
            for (int key : section.keys) {
                EXPECT_EQ(set.value(key), registry.DefaultOf(key)) << Text(ParameterKeyText(key));
            }
            EXPECT_EQ(set.value(section.referenceKey), registry.DefaultOf(section.referenceKey));
        }
    }
}

TEST(FactoryCatalogue, MainPresetsReadBackWithTheirTexts) {
    QSet<QString> descriptions;
    for (const MainPreset& preset : Tables().mainPresets) {
        SCOPED_TRACE(Text(preset.category + QLatin1Char('/') + preset.name));
        QString name, category, description;
        int mode = 0;
        ASSERT_TRUE(ReadSettingInfo(MainPresetPath(preset), QStringLiteral("Emulsor"), name,
                                    category, description, &mode));
        EXPECT_EQ(name, preset.name);
        EXPECT_EQ(category, preset.category);
        EXPECT_EQ(description, preset.description);
        EXPECT_EQ(mode, preset.mode);
        // One sentence that says the look.
        EXPECT_TRUE(description.endsWith(QLatin1Char('.')));
        EXPECT_EQ(description.count(QStringLiteral(". ")), 0);
        descriptions.insert(description);
    }
    EXPECT_EQ(descriptions.size(), Tables().mainPresets.size());
}

// The files carry Japanese texts beside the English ones: every section preset its own name and
// description, every main preset its category's and its description, every texture its
// category's (film and texture names stay as they are).
TEST(FactoryCatalogue, FilesCarryJapaneseNamesOfSectionPresetsAndCategories) {
    const QString japanese = QStringLiteral("ja-jp");
    const auto hasJapanese = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
    };
    for (const SectionPreset& preset : Tables().sectionPresets) {
        SCOPED_TRACE(Text(preset.folder + QLatin1Char('/') + preset.name));
        const ParameterSet set = ReadFile(SectionPresetPath(preset.folder, preset.name));
        const QString name = set.value(Key::SEls).toMap().value(japanese).toString();
        EXPECT_TRUE(hasJapanese(name)) << Text(name);
        EXPECT_EQ(set.value(Key::SEld).toMap().value(japanese), preset.japaneseDescription);
    }
    for (const MainPreset& preset : Tables().mainPresets) {
        SCOPED_TRACE(Text(preset.category + QLatin1Char('/') + preset.name));
        const ParameterSet set = ReadFile(MainPresetPath(preset));
        EXPECT_TRUE(hasJapanese(set.value(Key::SElc).toMap().value(japanese).toString()));
        if (preset.category != QLatin1String("Neutral")) {
            EXPECT_EQ(set.value(Key::SEls).toMap().value(japanese), preset.name);
        }
        EXPECT_EQ(set.value(Key::SEld).toMap().value(japanese), preset.japaneseDescription);
    }
    for (const TextureEntry& texture : Tables().textures) {
        SCOPED_TRACE(Text(texture.base));
        const ParameterSet set = ReadFile(FactoryRoot() + QStringLiteral("/Textures/") +
                                          texture.base + QStringLiteral(".f1s"));
        EXPECT_TRUE(hasJapanese(set.value(Key::SElc).toMap().value(japanese).toString()));
        EXPECT_EQ(set.value(Key::SEls).toMap().value(japanese), texture.name);
    }
    const struct {
        const char* folder;
        const char* name;
        const char* japanese;
    } named[] = {{"ColorFilter", "Strong Red Filter", "強い赤フィルター"},
                 {"Grain", "*Off", "*オフ"},
                 {"SplitToning", "Selenium Tone", "セレン調"}};
    for (const auto& n : named) {
        const ParameterSet set = ReadFile(SectionPresetPath(n.folder, n.name));
        EXPECT_EQ(set.value(Key::SEls).toMap().value(japanese).toString().toStdString(),
                  n.japanese);
    }
    // The neutral presets carry the names the window looks them up by in Japanese.
    for (const MainPreset& preset : NeutralMainPresets()) {
        const ParameterSet set = ReadFile(MainPresetPath(preset));
        EXPECT_EQ(set.value(Key::SEls).toMap().value(japanese).toString(),
                  preset.mode == Code::m7bw ? QStringLiteral("ニュートラル (白黒)")
                                            : QStringLiteral("ニュートラル"));
        EXPECT_EQ(set.value(Key::SElc).toMap().value(japanese).toString(),
                  QStringLiteral("ニュートラル"));
    }
}

// No staged setting with a description shows the English one in the Japanese interface: every
// file below the factory root whose English description is set has a Japanese one of its own,
// written as UTF-8 text, and no two main presets read alike in Japanese.
TEST(FactoryCatalogue, EveryDescriptionHasItsOwnJapanese) {
    const QString english = QStringLiteral("en-us");
    const QString japanese = QStringLiteral("ja-jp");
    int described = 0;
    QSet<QString> mainDescriptions;
    QDirIterator files(FactoryRoot(), {QStringLiteral("*.f1s")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(Text(path));
        const QVariantMap descriptions = ReadFile(path).value(Key::SEld).toMap();
        const QString englishText = descriptions.value(english).toString();
        if (englishText.isEmpty()) {
            continue;  // texture settings carry no description
        }
        ++described;
        const QString japaneseText = descriptions.value(japanese).toString();
        EXPECT_FALSE(japaneseText.isEmpty());
        EXPECT_NE(Text(japaneseText), Text(englishText));
        EXPECT_TRUE(std::any_of(japaneseText.begin(), japaneseText.end(), [](QChar c) {
            return c.unicode() >= 0x3000;
        })) << Text(japaneseText);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("desc=\"" + japaneseText.toUtf8() + '"'));
        if (QFileInfo(path).dir().dirName() == QLatin1String("Emulsor")) {
            EXPECT_FALSE(mainDescriptions.contains(japaneseText)) << Text(japaneseText);
            mainDescriptions.insert(japaneseText);
        }
    }
    EXPECT_EQ(described, Tables().mainPresets.size() + Tables().sectionPresets.size());
}

// A main preset's section values are those of the section presets its references name, so the
// window shows every section unmodified; keys of the other filter mode are not in the file.
TEST(FactoryCatalogue, MainPresetValuesEqualTheSectionPresetsTheyReference) {
    for (const MainPreset& preset : Tables().mainPresets) {
        SCOPED_TRACE(Text(preset.category + QLatin1Char('/') + preset.name));
        const ParameterSet set = ReadFile(MainPresetPath(preset));
        for (const SectionInfo& section : Sections()) {
            const bool applies = section.mode == 0 || section.mode == preset.mode;
            EXPECT_EQ(set.contains(section.referenceKey), applies) << Text(section.folder);
            if (!applies) {
                for (int key : section.keys) {
                    EXPECT_FALSE(set.contains(key)) << Text(ParameterKeyText(key));
                }
                continue;
            }
            const QString reference = set.value(section.referenceKey).toString();
            if (section.folder == QLatin1String("Texture") &&
                reference.startsWith(QLatin1String("Custom_Factory: "))) {
                // Textures are chosen in the texture browser; the reference keeps its base.
                EXPECT_TRUE(!preset.border.isEmpty() || !preset.leak.isEmpty() ||
                            !preset.dust.isEmpty());
                EXPECT_TRUE(QFileInfo::exists(FactoryRoot() + QStringLiteral("/Texture/") +
                                              reference.mid(16) + QStringLiteral(".f1s")));
                continue;
            }
            ASSERT_TRUE(reference.startsWith(QLatin1String("Factory: "))) << Text(reference);
            const QString path = FactoryRoot() + QLatin1Char('/') + section.folder +
                                 QLatin1Char('/') + reference.mid(9) + QStringLiteral(".f1s");
            const ParameterSet sectionSet = ReadFile(path);
            for (int key : section.keys) {
                ASSERT_TRUE(sectionSet.contains(key));
                EXPECT_EQ(set.value(key), sectionSet.value(key))
                    << Text(section.folder + QLatin1Char(' ') + ParameterKeyText(key));
            }
        }
    }
}

TEST(FactoryCatalogue, TexturesNamedByTheDefaultsAndTheUpgradeExist) {
    const QString folder = FactoryRoot() + QStringLiteral("/Textures/");
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    for (int key : {Key::TBLy, Key::TDLy, Key::TLLy}) {
        SingleLayer layer;
        layer.FromString(registry.DefaultOf(key).toString());
        EXPECT_TRUE(QFileInfo::exists(folder + layer.fileName)) << Text(layer.fileName);
    }
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("GrungeFrame1_alpha.jpg")));
    for (const char* older :
         {"GrungeBorder1.png", "GrungeBorder2.png", "tovan_color_film_5_alpha.png",
          "tovan_color_film_2.png", "tovan_film1.png", "tovan_film3.png"}) {
        const QString current = TextureFileNameFor(QLatin1String(older));
        EXPECT_TRUE(QFileInfo::exists(folder + current)) << older << " -> " << Text(current);
    }
}

// Each texture is what the texture catalogue and the render stages expect: a colour image with a
// gray mask for borders, a thumbnail, and a setting file whose type and layer text select it.
TEST(FactoryCatalogue, TexturesHaveTheirFilesSettingAndLoadForRendering) {
    const QString folder = FactoryRoot() + QStringLiteral("/Textures");
    QMap<QString, int> perKind;
    for (const TextureEntry& texture : Tables().textures) {
        SCOPED_TRACE(Text(texture.base));
        const QString base = folder + QLatin1Char('/') + texture.base;
        ASSERT_TRUE(QFileInfo::exists(base + QStringLiteral("_rgb.jpg")));
        EXPECT_EQ(QFileInfo::exists(base + QStringLiteral("_alpha.jpg")), texture.HasMask());
        const QImage thumbnail(base + QStringLiteral("_thumb.png"));
        EXPECT_FALSE(thumbnail.isNull());
        EXPECT_LE(thumbnail.width(), 240);

        const ParameterSet set = ReadFile(base + QStringLiteral(".f1s"));
        EXPECT_EQ(set.value(Key::TxMO).toString(), texture.kind);
        EXPECT_EQ(set.value(Key::SEna).toString(), texture.name);
        EXPECT_EQ(set.value(Key::SEca).toString(), texture.category);
        EXPECT_EQ(set.value(texture.LayerKey()).toString(), texture.LayerText());
        QString name, category, description;
        EXPECT_TRUE(ReadSettingInfo(base + QStringLiteral(".f1s"), texture.kind, name, category,
                                    description));

        SingleLayer layer;
        layer.FromString(texture.LayerText());
        EXPECT_TRUE(layer.enabled);
        EXPECT_EQ(layer.fileName, texture.ColorFile());
        LoadLayerImage(layer, ResolveTexturePath(folder + QLatin1Char('/'), layer.fileName));
        ASSERT_TRUE(layer.loaded);
        ASSERT_NE(layer.image, nullptr);
        EXPECT_EQ(layer.image->layout.hasAlpha, texture.HasMask());
        // Dust and scratches are gray and may decode as one channel; the blend spreads it.
        EXPECT_TRUE(layer.image->layout.colorChannels == 3 ||
                    (layer.image->layout.colorChannels == 1 && !texture.HasMask()));
        if (texture.HasMask()) {
            // The open window of a frame lets the picture through; the outer edge is covered.
            QImageReader mask(base + QStringLiteral("_alpha.jpg"));
            const QImage alpha = mask.read();
            ASSERT_TRUE(alpha.isGrayscale());
            EXPECT_LE(qGray(alpha.pixel(alpha.width() / 2, alpha.height() / 2)), 8);
            EXPECT_GE(qGray(alpha.pixel(1, 1)), 200);
        }
        ++perKind[texture.kind];
    }
    EXPECT_GE(perKind.value("Border"), 20);
    EXPECT_GE(perKind.value("LightLeak"), 10);
    EXPECT_GE(perKind.value("DustScratch"), 10);
}

// Every texture thumbnail shows its texture, none is a plain black or gray square: the 99th and
// the 1st percentile of its luminance lie at least 0.15 apart. Dust and scratches, marks of a
// pixel or two, are where averaging them down to a thumbnail leaves nothing to see.
TEST(FactoryCatalogue, EveryTextureThumbnailShowsItsMarks) {
    const QDir folder(FactoryRoot() + QStringLiteral("/Textures"));
    const QStringList thumbnails = folder.entryList({QStringLiteral("*_thumb.png")}, QDir::Files);
    ASSERT_GE(thumbnails.size(), Tables().textures.size());
    for (const QString& name : thumbnails) {
        const QImage image = QImage(folder.filePath(name)).convertToFormat(QImage::Format_RGB888);
        ASSERT_FALSE(image.isNull()) << Text(name);
        std::vector<float> luminance;
        luminance.reserve(static_cast<size_t>(image.width()) * image.height());
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                luminance.push_back(
                    (0.299f * line[3 * x] + 0.587f * line[3 * x + 1] + 0.114f * line[3 * x + 2]) /
                    255.0f);
            }
        }
        std::sort(luminance.begin(), luminance.end());
        const auto percentile = [&](double p) {
            return luminance[static_cast<size_t>(p * (luminance.size() - 1))];
        };
        EXPECT_GE(percentile(0.99) - percentile(0.01), 0.15f)
            << Text(name) << ": 1st " << percentile(0.01) << ", 99th " << percentile(0.99);
    }
}

// The loader refuses tables that would make a bad catalogue, and names the place.
TEST(FactoryTables, RefusesBrokenTablesWithTheReason) {
    struct Case {
        const char* file;
        const char* line;  // appended to the file; empty to replace the header instead
        const char* reason;
    };
    // The text columns of a family row, then its section, texture and variant columns.
    const QString meadow = QStringLiteral(
        "Color Negative\tMeadow Twin\tcolor\tA look\t見た目\t"
        "Portrait Negative\tPortrait Skin\t-\t-\tFine Grain 100\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t\t");
    const Case cases[] = {
        {"presets/families.tsv", "", "looks the same as"},  // a second Meadow 160 (below)
        {"presets/families.tsv",
         "Cinema\tX\tcolor\tA look\t見た目\t"
         "No Such Tone\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t\tbase",
         "no Tone preset \"No Such Tone\""},
        {"presets/families.tsv",
         "Cinema\tX\tbw\tA look\t見た目\t"
         "-\tVivid\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t\tbase",
         "ColorSaturation does not apply in this mode"},
        {"presets/families.tsv",
         "Cinema\tX\tbw\tA look\t見た目\t"
         "-\t-\t-\tLight Warming\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t\tbase",
         "shows nothing in black and white"},
        {"presets/families.tsv",
         "Cinema\tX\tcolor\tA look\t見た目\t"
         "-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t\tpushed",
         "the family has no @GrainPush"},
        {"presets/families.tsv",
         "Cinema\tX\tcolor\tA look\t見た目\t"
         "-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\tdust1\t-\t-\t\tbase",
         "no Border texture \"dust1\""},
        {"presets/families.tsv", "Cinema\tX\tcolor", "3 cells where the header has 22"},
        {"presets/sections/Grain.tsv", "Odd\tOdd grain.\t奇妙な粒子。\tmuch\t\t\t\t\t\t\t\t\t\t",
         "bad value \"much\" for CGst"},
        // A description whose Japanese is missing or still the English text.
        {"presets/sections/Grain.tsv", "Odd\tOdd grain.\tOdd grain.\t\t\t\t\t\t\t\t\t\t\t",
         "no Japanese description"},
        {"presets/families.tsv",
         "Cinema\tX\tcolor\tA look\t\t"
         "-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t\tbase",
         "no Japanese look"},
        {"presets/variants.tsv", "odd\t{} Odd\t, oddly\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t",
         "no Japanese clause"},
        {"textures/textures.tsv", "dust1\tDustScratch\tDust\tAgain\tdust\t",
         "empty or repeated texture"},
        {"presets/japanese.tsv", "Cinema\tシネマ 2", "empty or repeated name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        QTemporaryDir dir;
        for (const char* sub : {"presets/sections", "textures"}) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QLatin1String(sub))));
        }
        QStringList files = {"presets/families.tsv", "presets/variants.tsv", "presets/strips.tsv",
                             "presets/japanese.tsv", "textures/textures.tsv"};
        for (const SectionInfo& section : Sections()) {
            files << QStringLiteral("presets/sections/") + section.folder + QStringLiteral(".tsv");
        }
        for (const QString& file : files) {
            ASSERT_TRUE(QFile::copy(ContentFolder() + QLatin1Char('/') + file, dir.filePath(file)));
        }
        QFile target(dir.filePath(QLatin1String(c.file)));
        ASSERT_TRUE(target.open(QIODevice::Append));
        target.write((QString::fromUtf8(*c.line ? c.line : "") + QLatin1Char('\n')).toUtf8());
        if (!*c.line) {
            target.write((meadow + QStringLiteral("base\n")).toUtf8());
        }
        target.close();
        FactoryTables tables;
        QString error;
        EXPECT_FALSE(LoadFactoryTables(dir.path(), tables, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << Text(error);
        EXPECT_TRUE(error.contains(QLatin1String(c.file))) << Text(error);
    }
}

}  // namespace

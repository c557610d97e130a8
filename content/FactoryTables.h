#pragma once
// The factory catalogue as the repository describes it: readable tables under content/ that
// make_factory_settings turns into setting files, and the tests read back.
//
//   presets/sections/<Folder>.tsv  one file per section: Name, Description, JapaneseDescription,
//                                  then one column per parameter key of the section (its
//                                  four-character code)
//   presets/families.tsv           film families: the section presets of each family's look,
//                                  its look in English and Japanese
//   presets/variants.tsv           variants of a family (medium format, pushed, filters, ...)
//                                  with the clause each adds to the description, in both languages
//   presets/strips.tsv             dye-strip sets used by some families
//   presets/japanese.tsv           Japanese names of the categories and section presets
//   textures/textures.tsv          the overlay textures (make_textures draws them)
//
// Tables are UTF-8, tab-separated, with one header row; lines starting with '#' and empty lines
// are comments. A parameter cell holds the value's text in its registered type (bool
// "true"/"false", int decimal or a four-character code, double, text); colours may be written
// as three numbers "r g b", tone curves as "x y, x y, ...[; m c s h]". An empty cell keeps the
// registered default, so a section's neutral preset is a row of empty cells.
//
// Loading never throws: a malformed table, an unknown preset or texture name, a description
// without its Japanese, a variant that changes nothing or two main presets that would be alike
// give false with the reason (file and line) in the error text. The parameter registry must be
// filled first (EnsureFilterRegistry).

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "model/ParameterSet.h"

// One section of the product window: its group folder (also the `filter` attribute of its
// preset files), the neutral preset named by the parameter default, the reference key and the
// parameter keys its controls edit. mode is the filter mode the section applies in (0: both).
struct SectionInfo {
    QString folder;
    QString neutralName;
    int referenceKey = 0;
    QList<int> keys;
    int mode = 0;
};

// The ten sections in the order of the window (Texture last, it has only its neutral preset).
const QList<SectionInfo>& Sections();
const SectionInfo* FindSection(const QString& folder);

// Registers the filter's parameters once per process (creates a filter object).
void EnsureFilterRegistry();

// One row of a section table.
struct SectionPreset {
    QString folder;
    QString name;
    QString description;
    QString japaneseName;  // from presets/japanese.tsv
    QString japaneseDescription;
    ParameterSet values;   // exactly the section's keys, in their registered types
};

// One overlay texture.
struct TextureEntry {
    QString base;  // file stem: <base>_rgb.jpg, <base>_alpha.jpg, <base>_thumb.png, <base>.f1s
    QString kind;  // TxMO: "Border", "LightLeak" or "DustScratch"
    QString category;
    QString japaneseCategory;  // from presets/japanese.tsv; the texture's name is not translated
    QString name;
    QString recipe;
    QMap<QString, QString> options;

    int LayerKey() const;  // TBLy, TLLy or TDLy
    bool HasMask() const { return kind == QLatin1String("Border"); }
    QString ColorFile() const { return base + QLatin1String("_rgb.jpg"); }
    // The enabled layer text that selects this texture.
    QString LayerText() const;
};

// One main preset of the Emulsor tree, resolved from a family and a variant.
struct MainPreset {
    QString category;
    QString japaneseCategory;  // from presets/japanese.tsv; the film's name is not translated
    QString name;
    QString japaneseName;  // the neutral presets only; empty: the name in every language
    QString description;
    QString japaneseDescription;
    QString family;
    QString variant;
    int mode = 0;                    // Code::m7cf or Code::m7bw
    QMap<QString, QString> presets;  // section folder -> section preset name (neutral included)
    QString strips;                  // row of strips.tsv, or empty
    QString border, leak, dust;      // texture bases, or empty
    int intensity = 100;
};

struct FactoryTables {
    QList<SectionPreset> sectionPresets;  // in table order, section by section
    QList<TextureEntry> textures;
    QMap<QString, ParameterSet> strips;
    QList<MainPreset> mainPresets;

    const SectionPreset* FindSectionPreset(const QString& folder, const QString& name) const;
    const TextureEntry* FindTexture(const QString& base) const;
};

// Reads every table below contentDir (the repository's content/ folder).
bool LoadFactoryTables(const QString& contentDir, FactoryTables& tables, QString& error);

// The main presets the window loads for the neutral setting (F5, a first start, a setting no
// longer in the catalogue): "Neutral" and "Neutral (B&W)" in category "Neutral". Part of the
// tables LoadFactoryTables reads.
QList<MainPreset> NeutralMainPresets();

// Reads only textures/textures.tsv (and the Japanese names of its categories).
bool LoadTextureTable(const QString& contentDir, QList<TextureEntry>& textures, QString& error);

// The file name a setting's file gets below its folder.
QString SectionPresetFileName(const QString& name);                        // "-8-Off.f1s"
QString MainPresetFileName(const QString& category, const QString& name);  // "Cat__Name.f1s"

// The section preset reference text ("Factory: Red Filter").
QString FactoryReference(const QString& presetName);

// The parameter set written for a section preset: its values and the en-us and ja-jp locale
// texts (empty category, as factory section presets carry none).
ParameterSet SectionPresetSetting(const SectionPreset& preset);

// The whole setting of a main preset: the registered defaults, the section values of its
// section presets, the references to them, its strips, textures and intensity, and the en-us
// and ja-jp locale texts.
ParameterSet MainPresetSetting(const FactoryTables& tables, const MainPreset& preset);

// The setting of a texture: its layer text under the layer key, TxMO and the en-us and ja-jp
// locale texts.
ParameterSet TextureSetting(const TextureEntry& texture);

// Puts the en-us name, category and description into the set's locale maps and SEna/SEca/SEde.
void SetEnglishTexts(ParameterSet& set, const QString& name, const QString& category,
                     const QString& description);
// Puts the ja-jp name, category and description into the set's locale maps.
void SetJapaneseTexts(ParameterSet& set, const QString& name, const QString& category,
                      const QString& description);

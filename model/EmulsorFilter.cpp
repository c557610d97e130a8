/*
 * Defines the filter's parameters with their defaults and ranges, keeps the name and state of the
 * current setting in the parameter sets, holds the two render pipelines and converts older setting
 * files. The pipelines come from a process-wide factory that is read once per filter, in the
 * constructor, so the factory has to be set before a filter is made. DefineParameters fills the
 * shared registry, whose ranges also bound the values of a converted setting. Reading a setting
 * goes through UpgradeSettingXml, which lets the base class parse the text and then maps the old
 * keys and texture layers onto the present ones.
 */
#include "model/EmulsorFilter.h"

#include <QCoreApplication>
#include <QMetaType>
#include <atomic>

#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/PresetDescriptor.h"
#include "model/SettingUpgrade.h"
#include "model/SingleLayer.h"
#include "model/TextureLayerList.h"
#include "system/SystemServices.h"

namespace {

// The registered text of a built-in layer: read into a layer record and
// written back, so the defaults carry the record's own number format.
QString BuiltInLayerText(int index) {
    SingleLayer layer;
    layer.FromString(BuiltInOverlayTable(index));
    return layer.ToString();
}

// The reference to a neutral factory section preset.
QString FactoryPreset(const char* groupFolder, const char* name) {
    return PresetDescriptor(0, QLatin1String(groupFolder), QString::fromUtf8(name)).ToString();
}

// Atomic, so that setting the factory on one thread and making a filter on another do not race on
// the pointer.
std::atomic<FilterPipelineFactory> g_pipelineFactory{nullptr};

}  // namespace

// Filters that already exist keep the pipelines they were made with.
void SetFilterPipelineFactory(FilterPipelineFactory factory) {
    g_pipelineFactory.store(factory);
}

FilterPipelineFactory CurrentFilterPipelineFactory() {
    return g_pipelineFactory.load();
}

EmulsorFilter::EmulsorFilter() {
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // changes the global in between. Without a factory both pipelines stay null.
    if (const FilterPipelineFactory factory = g_pipelineFactory.load()) {
        // The factory receives this filter while its constructor is still running, before either
        // pipeline member is set.
        FilterPipelines pipelines = factory(*this);
        m_pipeline8 = std::move(pipelines.pipeline8);
        m_pipeline16 = std::move(pipelines.pipeline16);
    }
}

EmulsorFilter::~EmulsorFilter() {
    // Only this filter's references are dropped here; a pipeline handed out by Pipeline8 or
    // Pipeline16 lives until its last holder lets go.
    m_pipeline16.reset();
    m_pipeline8.reset();
}

// Null when no factory was set at the time the filter was made, and so is the result of
// Pipeline16.
std::shared_ptr<RenderPipeline<unsigned char>> EmulsorFilter::Pipeline8() {
    return m_pipeline8;
}

std::shared_ptr<RenderPipeline<unsigned short>> EmulsorFilter::Pipeline16() {
    return m_pipeline16;
}

void EmulsorFilter::SetSettingCategory(const QString& category, int mode) {
    Params(mode).insert(Key::SEca, category);
}

void EmulsorFilter::SetSettingName(const QString& name, int mode) {
    Params(mode).insert(Key::SEna, name);
}

void EmulsorFilter::SetModified(bool modified, int mode) {
    Params(mode).insert(Key::SEmo, modified);
}

void EmulsorFilter::SetUserSetting(bool user, int mode) {
    Params(mode).insert(Key::SEus, user);
}

QString EmulsorFilter::SettingCategory(int mode) {
    return Params(mode).value(Key::SEca).toString();
}

QString EmulsorFilter::SettingName(int mode) {
    return Params(mode).value(Key::SEna).toString();
}

bool EmulsorFilter::IsModified(int mode) {
    return Params(mode).value(Key::SEmo).toBool();
}

bool EmulsorFilter::IsUserSetting(int mode) {
    return Params(mode).value(Key::SEus).toBool();
}

int EmulsorFilter::NewLayerKind(int /*mode*/, const ParameterSet& /*set*/) const {
    return 3;
}

void EmulsorFilter::FillDefaultParameters(ParameterSet& set) const {
    // Emptied first so that keys left from an earlier use of the set do not survive beside the
    // defaults.
    set.clear();
    Filter::FillDefaultParameters(set);
}

QByteArray EmulsorFilter::ProductKey() const {
    return QByteArrayLiteral("Velmora Emulsor 5");
}

QString EmulsorFilter::FilterName() const {
    return QStringLiteral("Emulsor");
}

QString EmulsorFilter::LastModeName(int /*mode*/) const {
    return QString();
}

QString EmulsorFilter::LegacySettingsPath(const QString& relativePath) const {
    QString path = UserAppDataPath() + QStringLiteral("\\Velmora\\Emulsor 4\\") + relativePath;
    // Applied to the whole path, so backslashes inside the relative part change as well:
    // presets\a.xml ends up as presets/a.xml.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QStringList EmulsorFilter::CompatibleFilterNames() const {
    return {QStringLiteral("Emulsor")};
}

QStringList EmulsorFilter::SettingCategories() const {
    return {QStringLiteral("ColorConversion"),
            QStringLiteral("ColorFilter"),
            QStringLiteral("ColorSaturation"),
            QStringLiteral("Focus"),
            QStringLiteral("Grain"),
            QStringLiteral("IR"),
            QStringLiteral("SplitToning"),
            QStringLiteral("Textures"),
            QStringLiteral("Tone"),
            QStringLiteral("Vignette")};
}

int EmulsorFilter::TitleModeCount() const {
    return 1;
}

QString EmulsorFilter::ModeName(int mode) const {
    // Only the two film modes have a name; any other number gives an empty string.
    if (mode == Code::m7cf) {
        return QStringLiteral("ColorFilm");
    }
    if (mode == Code::m7bw) {
        return QStringLiteral("BlackAndWhite");
    }
    return QString();
}

// Registers this filter's own rows, then the common ones, and finally marks the current setting
// with the registered default name and category. A default, its type and its range sit together in
// one row and have to be changed together.
void EmulsorFilter::DefineParameters() {
    ParameterRegistry& registry = ParameterRegistry::Instance();
    const int Bool = QMetaType::Bool;
    const int Int = QMetaType::Int;
    const int Double = QMetaType::Double;
    const int Text = QMetaType::QString;
    const int every = Code::FMAF;
    const int colour = Code::m7cf;
    const int bw = Code::m7bw;

    // Registers one row; the default is given in the registered type.
    const auto add = [&registry](int key, int type, const QVariant& value, const char* name,
                                 int category, bool stored = true) {
        // The stored flag is true unless a row passes false, as Unsaved Changes and Texture Type
        // do.
        registry.Register(key, type, value, QString::fromUtf8(name), category, stored);
    };
    const auto text = [](const char* value) { return QVariant(QString::fromUtf8(value)); };
    // Registers a number with the range its control can set: the sliders take their ends from
    // here, and every setting read or rendered is bounded to them.
    const auto number = [&registry, &add](int key, int type, const QVariant& value,
                                          const char* name, int category, double minimum,
                                          double maximum) {
        // The flag is not passed on, so a row registered with a range always has its stored flag
        // set.
        add(key, type, value, name, category);
        registry.SetRange(key, minimum, maximum);
    };

    add(Key::FiMO, Int, Code::m7cf, "Filter Mode", every);
    add(Key::FUsC, Bool, true, "Unsaved Changes", every, false);
    // The lower end is 20, not 0, so an older setting with an intensity of 10 is raised to 20 when
    // UpgradeSettingXml bounds its values.
    number(Key::OvIn, Int, 100, "Output Intensity", every, 20, 100);
    number(Key::BWpu, Double, 0.0, "Push Processing", every, 0, 3);

    // Focus
    add(Key::PRfo, Text, FactoryPreset("Focus", "*Off"), "Focus Preset", every);
    number(Key::CFbo, Int, 0, "Blur Opacity", every, 0, 100);
    // The range starts at 1, so a bounded radius cannot reach zero.
    number(Key::CFbr, Double, 5.0, "Blur Radius", every, 1, 100);
    number(Key::CFlb, Int, 0, "Blur Lens", every, 0, 100);
    number(Key::CFsa, Double, 0.0, "Sharpen Amount", every, 0, 100);
    number(Key::CFsr, Double, 25.0, "Sharpen Radius", every, 1, 100);
    number(Key::CFst, Double, 0.0, "Sharpen Threshold", every, 0, 100);
    add(Key::CFsl, Bool, true, "Sharpen Brightness Only", every);

    // Grain
    add(Key::PRgr, Text, FactoryPreset("Grain", "*Off"), "Grain Preset", every);
    number(Key::CGst, Double, 0.0, "Grain Strength", every, 0, 200);
    number(Key::CGsh, Double, 25.0, "Shadow", every, 0, 100);
    number(Key::CGmi, Double, 35.0, "Midtone", every, 0, 100);
    number(Key::CGhi, Double, 10.0, "Highlight", every, 0, 100);
    number(Key::CGgo, Int, 50, "Roughness", every, 0, 100);
    add(Key::CGau, Bool, true, "Automatic Grain Size", every);
    add(Key::CGff, Int, Code::fiF1, "Film Format", every);
    number(Key::CGsr, Double, 1.0, "Relative Grain Size", every, 0.2, 5);
    number(Key::CGsa, Double, 1.5, "Absolute Grain Size", every, 1, 15);

    // Tone: each channel holds only (0, 0) and (1, 1) with every level 0.
    add(Key::PRto, Text, FactoryPreset("Tone", "*Neutral"), "Tone Preset", every);
    add(Key::CErg, Text, text("RGBCurve: 2 0 0 0 0 0 0 1 1"), "RGB", every);
    add(Key::CEre, Text, text("RedCurve: 2 0 0 0 0 0 0 1 1"), "Red", every);
    add(Key::CEgr, Text, text("GreenCurve: 2 0 0 0 0 0 0 1 1"), "Green", every);
    add(Key::CEbl, Text, text("BlueCurve: 2 0 0 0 0 0 0 1 1"), "Blue", every);

    // Vignette
    add(Key::PRvi, Text, FactoryPreset("Vignette", "*Off"), "Vignette Preset", every);
    number(Key::VGva, Int, 0, "Vignette Amount", every, -100, 100);
    number(Key::VGvs, Int, 20, "Vignette Size", every, -100, 100);
    number(Key::VGrn, Int, 60, "Vignette Squareness", every, -100, 100);
    number(Key::VGvf, Int, 90, "Vignette Feather", every, 0, 100);
    number(Key::VGda, Int, 20, "Vignette Distortion Amount", every, 0, 100);
    number(Key::VGds, Int, 40, "Vignette Distortion Size", every, 1, 100);
    // Two numbers share one text here, so the row is added without a range; the same goes for the
    // texture centre.
    add(Key::VGce, Text, text("0.5 0.5"), "Vignette Center", every);
    add(Key::TLcp, Text, text("0.5 0.5"), "Texture Center", every);
    add(Key::RndS, Int, 1, "Random Seed", every);

    // Colour filter; the warming and cooling colours carry no trailing blank.
    add(Key::CFwc, Text, text("RGB: 255 228 191"), "Warming Color", every);
    add(Key::CFco, Text, text("RGB: 191 243 255"), "Cooling Color", every);
    add(Key::PRcf, Text, FactoryPreset("ColorFilter", "*Off"), "Color Filter Preset", every);
    // The trailing blank is part of this default, and trimming it would change the registered
    // text.
    add(Key::CFfc, Text, text("RGB: 255 132 0 "), "Filter Color", every);
    number(Key::CFfd, Int, 0, "Filter Density", every, 0, 100);
    number(Key::CFwa, Int, 0, "Cooling/Warming", every, -100, 100);
    add(Key::CFpb, Bool, true, "Preserve Brightness", every);

    // Colour saturation (colour film only)
    add(Key::PRsa, Text, FactoryPreset("ColorSaturation", "*Neutral"), "Color Saturation Preset",
        colour);
    number(Key::CFsb, Int, 0, "Master Saturation", colour, -100, 100);
    number(Key::CSbr, Int, 0, "Red Saturation", colour, -100, 100);
    number(Key::CSby, Int, 0, "Yellow Saturation", colour, -100, 100);
    number(Key::CSbg, Int, 0, "Green Saturation", colour, -100, 100);
    number(Key::CSbc, Int, 0, "Cyan Saturation", colour, -100, 100);
    number(Key::CSbb, Int, 0, "Blue Saturation", colour, -100, 100);
    number(Key::CSbm, Int, 0, "Magenta Saturation", colour, -100, 100);
    number(Key::CSsh, Int, 0, "Shadow Saturation", colour, -100, 100);
    number(Key::CSmi, Int, 0, "Midtone Saturation", colour, -100, 100);
    number(Key::CShi, Int, 0, "Highlight Saturation", colour, -100, 100);

    // Grain colour and the dye strips
    number(Key::CGgc, Int, 20, "Color Variation", every, 0, 100);
    add(Key::CGcs, Int, Code::CGad, "Color System", every);
    add(Key::CFs1, Bool, false, "Enable Strip 1", every);
    add(Key::CFs2, Bool, false, "Enable Strip 2", every);
    add(Key::CFs3, Bool, false, "Enable Strip 3", every);
    add(Key::CFd1, Text, text("RGB: 255 0 0 "), "Dye Color 1", every);
    add(Key::CFd2, Text, text("RGB: 0 255 0 "), "Dye Color 2", every);
    add(Key::CFd3, Text, text("RGB: 0 0 255 "), "Dye Color 3", every);
    // The number at the end of a name is the strip's. The defaults of 100 follow the dye colours
    // above: red, yellow and magenta for the red dye 1, yellow, green and cyan for the green dye
    // 2, cyan, blue and magenta for the blue dye 3. The rest are 0, so a change to a default dye
    // calls for a look at these rows.
    number(Key::CFr1, Int, 100, "Red Filter 1", every, -200, 200);
    number(Key::CFr2, Int, 0, "Red Filter 2", every, -200, 200);
    number(Key::CFr3, Int, 0, "Red Filter 3", every, -200, 200);
    number(Key::CFy1, Int, 100, "Yellow Filter 1", every, -200, 200);
    number(Key::CFy2, Int, 100, "Yellow Filter 2", every, -200, 200);
    number(Key::CFy3, Int, 0, "Yellow Filter 3", every, -200, 200);
    number(Key::CFg1, Int, 0, "Green Filter 1", every, -200, 200);
    number(Key::CFg2, Int, 100, "Green Filter 2", every, -200, 200);
    number(Key::CFg3, Int, 0, "Green Filter 3", every, -200, 200);
    number(Key::CFc1, Int, 0, "Cyan Filter 1", every, -200, 200);
    number(Key::CFc2, Int, 100, "Cyan Filter 2", every, -200, 200);
    number(Key::CFc3, Int, 100, "Cyan Filter 3", every, -200, 200);
    number(Key::CFb1, Int, 0, "Blue Filter 1", every, -200, 200);
    number(Key::CFb2, Int, 0, "Blue Filter 2", every, -200, 200);
    number(Key::CFb3, Int, 100, "Blue Filter 3", every, -200, 200);
    number(Key::CFm1, Int, 100, "Magenta Filter 1", every, -200, 200);
    number(Key::CFm2, Int, 0, "Magenta Filter 2", every, -200, 200);
    number(Key::CFm3, Int, 100, "Magenta Filter 3", every, -200, 200);

    // Infrared
    add(Key::PRir, Text, FactoryPreset("IR", "*Off"), "IR Preset", every);
    number(Key::IRco, Int, 0, "Color Contrast", every, 0, 100);
    number(Key::IRho, Int, 0, "Halation Opacity", every, 0, 100);
    number(Key::IRhg, Double, 20.0, "Halation Spread", every, 1, 100);

    // Split toning
    add(Key::PRcz, Text, FactoryPreset("SplitToning", "*Off"), "Split Toning", every);
    add(Key::BW1c, Text, text("RGB: 252 202 0 "), "Ink 1 Color", every);
    number(Key::BW1s, Int, 0, "Ink 1 Strength", every, 0, 100);
    number(Key::BW1p, Int, 100, "Ink 1 Position", every, 0, 100);
    add(Key::BW2c, Text, text("RGB: 0 0 60 "), "Ink 2 Color", every);
    number(Key::BW2s, Int, 0, "Ink 2 Strength", every, 0, 100);
    number(Key::BW2p, Int, 15, "Ink 2 Position", every, 0, 100);

    // Black-and-white conversion (black and white only)
    add(Key::PRcc, Text, FactoryPreset("ColorConversion", "Default"), "Color Conversion Preset",
        bw);
    add(Key::BWcc, Text, text("0 40 -10 0 -40 10"), "Color Converter", bw);

    // Textures
    add(Key::PRtx, Text, FactoryPreset("Texture", "*Off"), "Texture Preset", every);
    number(Key::TLop, Int, 100, "Texture Opacity", every, 0, 100);
    number(Key::TLpr, Int, 25, "Protect Center", every, 0, 100);
    // The indices 0, 1 and 2 mean border, dust and light leak; UpgradeSettingXml uses the same
    // numbers for its starting layers.
    add(Key::TBLy, Text, BuiltInLayerText(0), "Border Texture Layer", every);
    add(Key::TDLy, Text, BuiltInLayerText(1), "Dust & Scratches Texture Layer", every);
    add(Key::TLLy, Text, BuiltInLayerText(2), "Light Leak Texture Layer", every);
    add(Key::TxMO, Text, text("Border"), "Texture Type", every, false);

    // Has to run before the lookups below, because none of the rows above registers the setting's
    // name or category.
    DefineCommonParameters();

    const QString name = registry.DefaultOf(Key::SEna).toString();
    const QString category = registry.DefaultOf(Key::SEca).toString();
    SetSettingName(name, -1);
    SetSettingCategory(category, -1);
    // With the flags cleared, the filter starts on a setting that is neither modified nor the
    // user's own.
    SetModified(false, -1);
    SetUserSetting(false, -1);
}

bool EmulsorFilter::ReadSettingXml(const QString& text, ParameterSet& set, QString& errors) {
    // Every setting text read through this filter takes the upgrade path. That function calls the
    // base reader by its qualified name; an unqualified call would come back here and recurse
    // without end.
    return UpgradeSettingXml(text, set, errors);
}

// Works in stages on one set: seed the old keys, let the base class read the text over them, then
// either restore the seeds for a neutral setting or translate the old values. The caller's values
// that the text does not replace stay in the set.
bool EmulsorFilter::UpgradeSettingXml(const QString& text, ParameterSet& set, QString& errors) {
    // The old layer list and intensity get defaults before reading, so a text that lacks them
    // counts as having no layers and an intensity of 100.
    set.insert(Key::LLly, QString());
    set.insert(Key::Intn, 100);
    // Copied after the seeding and before the read, since the neutral branch below needs the
    // values as they were before the text replaced them.
    const ParameterSet seeded = set;

    const bool ok = Filter::ReadSettingXml(text, set, errors);
    // Only the name in the system's interface language is looked at; it decides which branch is
    // taken.
    const QString name = set.value(Key::SEls).toMap().value(SystemUiLanguage()).toString();

    // Tested ahead of the read result, so a setting with such a name is accepted even if the
    // reader reported a failure; apart from its mode, only the names are taken from it.
    if (name.contains(QLatin1String("Neutral"))) {
        // The previous version's neutral settings only named the defaults:
        // keep the caller's values under the file's names.
        const int localeKeys[] = {Key::SEls, Key::SElc, Key::SEld};
        ParameterSet names;
        for (const int key : localeKeys) {
            if (set.contains(key)) {
                names.insert(key, set.value(key));
            }
        }
        // The restore has to come before the names are put back, or it would wipe them out again.
        set = seeded;
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            set.insert(it.key(), it.value());
        }
        if (name.contains(QLatin1String("B&W"))) {
            // The mode that was read went away with the restore, so it is derived from the name
            // instead.
            set.insert(Key::FiMO, Code::m7bw);
        }
        return true;
    }
    if (!ok) {
        // Nothing is rolled back here: the set still holds the seeds and whatever the reader had
        // put into it.
        return false;
    }

    set.insert(Key::OvIn, set.value(Key::Intn).toInt());
    set.remove(Key::Intn);

    // Protect Center had twice the strength.
    if (set.contains(Key::TLpr)) {
        // Whole-number division drops the remainder, so 51 becomes 25. The check around it keeps a
        // missing key from being added as 0.
        set.insert(Key::TLpr, set.value(Key::TLpr).toInt() / 2);
    }

    TextureLayerList library;
    library.FromLegacyString(set.value(Key::LLly).toString());
    const int textureOpacity = set.value(Key::TLop).toInt();
    // Taken from the opacity as it was read: 50 gives 0.5, and a dust or light leak layer at 80
    // then comes out at 40. The border layer is not scaled.
    const float factor = static_cast<float>(textureOpacity) * 0.01f;
    // An opacity of 0 meant full opacity.
    if (set.contains(Key::TLop) && textureOpacity == 0) {
        set.insert(Key::TLop, 100);
    }

    SingleLayer border;
    SingleLayer dust;
    SingleLayer leak;
    // The three slots start as the built-in layers, so a slot that no old layer falls into ends
    // with the same text as its registered default.
    border.FromString(BuiltInOverlayTable(0));
    dust.FromString(BuiltInOverlayTable(1));
    leak.FromString(BuiltInOverlayTable(2));
    for (int i = 0; i < library.Count(); ++i) {
        const SingleLayer& layer = *library.At(i);
        // The category is taken from the old file name, before it is mapped to a new one.
        // Categories 1 and 2 go to dust and light leak, and everything else becomes the border. If
        // several layers fall into one slot, the last in the list is the one kept.
        switch (TextureCategoryOf(layer.fileName)) {
            case 1:
                dust.FromString(layer.ToString());
                // Scaled after the copy, because FromString writes the layer's own values into the
                // slot.
                dust.opacity *= factor;
                dust.SetFileName(TextureFileNameFor(dust.fileName));
                break;
            case 2:
                leak.FromString(layer.ToString());
                leak.opacity *= factor;
                leak.SetFileName(TextureFileNameFor(leak.fileName));
                break;
            default: {
                border.FromString(layer.ToString());
                // Checked while the border still has its old file name, since SetFileName below
                // replaces it.
                if (border.fileName.contains(QLatin1String("tovan_film1")) ||
                    border.fileName.contains(QLatin1String("tovan_film3"))) {
                    // The condition covers both comparisons: modes 0 and 1 become 8, and any other
                    // mode becomes 2.
                    border.mode = border.mode == 0 || border.mode == 1 ? 8 : 2;
                }
                border.SetFileName(TextureFileNameFor(border.fileName));
                break;
            }
        }
    }
    // All three slots are written, including those that kept their built-in layer, so layer texts
    // the caller had in the set do not remain.
    set.insert(Key::TBLy, border.ToString());
    set.insert(Key::TDLy, dust.ToString());
    set.insert(Key::TLLy, leak.ToString());
    // The mapped values too stay within the controls' ranges.
    BoundToRanges(set);
    return true;
}

// Marks the category in the system's interface language as upgraded; the category texts of other
// languages are not read here. The mark is appended without a check for an earlier one, so a
// second call on the same set would add it again.
void EmulsorFilter::UpgradeSettings(ParameterSet& set) {
    const QString locale = SystemUiLanguage();
    const QString category = set.value(Key::SElc).toMap().value(locale).toString();
    const QString upgraded = QCoreApplication::translate("QObject", "Upgraded");
    // A category "Portrait" becomes "Portrait - Upgraded" where the word is not translated; with
    // no category text the mark stands alone, without a leading dash.
    PutLocaleText(set, Key::SElc, locale,
                  category.isEmpty() ? upgraded : category + QLatin1String(" - ") + upgraded);
}

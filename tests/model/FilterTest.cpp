// The filter object and the product's parameter table: what creating a filter
// puts into the registry, the default setting, the metadata accessors and the
// pruning of a set to its filter mode.

#include <QMetaType>
#include <algorithm>

#include "ModelTestSupport.h"
#include "model/EmulsorFilter.h"
#include "model/FilterFactory.h"
#include "model/SettingNames.h"

namespace {

// Says in which filter modes a stored row is expected. Every and Meta rows count for both modes,
// Colour rows only for m7cf and Bw rows only for m7bw. Meta marks the rows that describe the
// setting or the run rather than the look of the picture.
enum Category { Every, Colour, Bw, Meta };
// Short names for the Qt type ids keep the table readable. The same ids are compared with the
// registry's TypeOf and with the type of the value inside each default.
const int Bool = QMetaType::Bool;
const int Int = QMetaType::Int;
const int Double = QMetaType::Double;
const int Text = QMetaType::QString;
const int LocaleMap = QMetaType::QVariantMap;

// One expected registration. The key is the four-character code, type is the id the registry must
// report, and defaultValue must hold exactly that type. A row with stored set to false is expected
// in neither of the two film modes, whatever its category says.
struct Row {
    int number;
    const char* key;
    int type;
    QVariant defaultValue;
    const char* name;
    Category category;
    bool stored;
};

// The parameter table in registration order (Intn is not defined by this
// filter; RndS appears twice).
const Row kTable[] = {
    {1, "FiMO", Int, QVariant(int(Code::m7cf)), "Filter Mode", Every, true},
    {2, "FUsC", Bool, QVariant(true), "Unsaved Changes", Every, false},
    {3, "OvIn", Int, QVariant(int(100)), "Output Intensity", Every, true},
    {4, "BWpu", Double, QVariant(double(0)), "Push Processing", Every, true},
    {5, "PRfo", Text, QVariant(QString("Factory: -8-Off")), "Focus Preset", Every, true},
    {6, "CFbo", Int, QVariant(int(0)), "Blur Opacity", Every, true},
    {7, "CFbr", Double, QVariant(double(5)), "Blur Radius", Every, true},
    {8, "CFlb", Int, QVariant(int(0)), "Blur Lens", Every, true},
    {9, "CFsa", Double, QVariant(double(0)), "Sharpen Amount", Every, true},
    {10, "CFsr", Double, QVariant(double(25)), "Sharpen Radius", Every, true},
    {11, "CFst", Double, QVariant(double(0)), "Sharpen Threshold", Every, true},
    {12, "CFsl", Bool, QVariant(true), "Sharpen Brightness Only", Every, true},
    {13, "PRgr", Text, QVariant(QString("Factory: -8-Off")), "Grain Preset", Every, true},
    {14, "CGst", Double, QVariant(double(0)), "Grain Strength", Every, true},
    {15, "CGsh", Double, QVariant(double(25)), "Shadow", Every, true},
    {16, "CGmi", Double, QVariant(double(35)), "Midtone", Every, true},
    {17, "CGhi", Double, QVariant(double(10)), "Highlight", Every, true},
    {18, "CGgo", Int, QVariant(int(50)), "Roughness", Every, true},
    {19, "CGau", Bool, QVariant(true), "Automatic Grain Size", Every, true},
    {20, "CGff", Int, QVariant(int(Code::fiF1)), "Film Format", Every, true},
    {21, "CGsr", Double, QVariant(double(1)), "Relative Grain Size", Every, true},
    {22, "CGsa", Double, QVariant(double(1.5)), "Absolute Grain Size", Every, true},
    {23, "PRto", Text, QVariant(QString("Factory: -8-Neutral")), "Tone Preset", Every, true},
    {24, "CErg", Text, QVariant(QString("RGBCurve: 2 0 0 0 0 0 0 1 1")), "RGB", Every, true},
    {25, "CEre", Text, QVariant(QString("RedCurve: 2 0 0 0 0 0 0 1 1")), "Red", Every, true},
    {26, "CEgr", Text, QVariant(QString("GreenCurve: 2 0 0 0 0 0 0 1 1")), "Green", Every, true},
    {27, "CEbl", Text, QVariant(QString("BlueCurve: 2 0 0 0 0 0 0 1 1")), "Blue", Every, true},
    {28, "PRvi", Text, QVariant(QString("Factory: -8-Off")), "Vignette Preset", Every, true},
    {29, "VGva", Int, QVariant(int(0)), "Vignette Amount", Every, true},
    {30, "VGvs", Int, QVariant(int(20)), "Vignette Size", Every, true},
    {31, "VGrn", Int, QVariant(int(60)), "Vignette Squareness", Every, true},
    {32, "VGvf", Int, QVariant(int(90)), "Vignette Feather", Every, true},
    {33, "VGda", Int, QVariant(int(20)), "Vignette Distortion Amount", Every, true},
    {34, "VGds", Int, QVariant(int(40)), "Vignette Distortion Size", Every, true},
    {35, "VGce", Text, QVariant(QString("0.5 0.5")), "Vignette Center", Every, true},
    {36, "TLcp", Text, QVariant(QString("0.5 0.5")), "Texture Center", Every, true},
    {37, "RndS", Int, QVariant(int(1)), "Random Seed", Every, true},
    {38, "CFwc", Text, QVariant(QString("RGB: 255 228 191")), "Warming Color", Every, true},
    {39, "CFco", Text, QVariant(QString("RGB: 191 243 255")), "Cooling Color", Every, true},
    {40, "PRcf", Text, QVariant(QString("Factory: -8-Off")), "Color Filter Preset", Every, true},
    {41, "CFfc", Text, QVariant(QString("RGB: 255 132 0 ")), "Filter Color", Every, true},
    {42, "CFfd", Int, QVariant(int(0)), "Filter Density", Every, true},
    {43, "CFwa", Int, QVariant(int(0)), "Cooling/Warming", Every, true},
    {44, "CFpb", Bool, QVariant(true), "Preserve Brightness", Every, true},
    {45, "PRsa", Text, QVariant(QString("Factory: -8-Neutral")), "Color Saturation Preset", Colour,
     true},
    {46, "CFsb", Int, QVariant(int(0)), "Master Saturation", Colour, true},
    {47, "CSbr", Int, QVariant(int(0)), "Red Saturation", Colour, true},
    {48, "CSby", Int, QVariant(int(0)), "Yellow Saturation", Colour, true},
    {49, "CSbg", Int, QVariant(int(0)), "Green Saturation", Colour, true},
    {50, "CSbc", Int, QVariant(int(0)), "Cyan Saturation", Colour, true},
    {51, "CSbb", Int, QVariant(int(0)), "Blue Saturation", Colour, true},
    {52, "CSbm", Int, QVariant(int(0)), "Magenta Saturation", Colour, true},
    {53, "CSsh", Int, QVariant(int(0)), "Shadow Saturation", Colour, true},
    {54, "CSmi", Int, QVariant(int(0)), "Midtone Saturation", Colour, true},
    {55, "CShi", Int, QVariant(int(0)), "Highlight Saturation", Colour, true},
    {56, "CGgc", Int, QVariant(int(20)), "Color Variation", Every, true},
    {57, "CGcs", Int, QVariant(int(Code::CGad)), "Color System", Every, true},
    {58, "CFs1", Bool, QVariant(false), "Enable Strip 1", Every, true},
    {59, "CFs2", Bool, QVariant(false), "Enable Strip 2", Every, true},
    {60, "CFs3", Bool, QVariant(false), "Enable Strip 3", Every, true},
    {61, "CFd1", Text, QVariant(QString("RGB: 255 0 0 ")), "Dye Color 1", Every, true},
    {62, "CFd2", Text, QVariant(QString("RGB: 0 255 0 ")), "Dye Color 2", Every, true},
    {63, "CFd3", Text, QVariant(QString("RGB: 0 0 255 ")), "Dye Color 3", Every, true},
    {64, "CFr1", Int, QVariant(int(100)), "Red Filter 1", Every, true},
    {65, "CFr2", Int, QVariant(int(0)), "Red Filter 2", Every, true},
    {66, "CFr3", Int, QVariant(int(0)), "Red Filter 3", Every, true},
    {67, "CFy1", Int, QVariant(int(100)), "Yellow Filter 1", Every, true},
    {68, "CFy2", Int, QVariant(int(100)), "Yellow Filter 2", Every, true},
    {69, "CFy3", Int, QVariant(int(0)), "Yellow Filter 3", Every, true},
    {70, "CFg1", Int, QVariant(int(0)), "Green Filter 1", Every, true},
    {71, "CFg2", Int, QVariant(int(100)), "Green Filter 2", Every, true},
    {72, "CFg3", Int, QVariant(int(0)), "Green Filter 3", Every, true},
    {73, "CFc1", Int, QVariant(int(0)), "Cyan Filter 1", Every, true},
    {74, "CFc2", Int, QVariant(int(100)), "Cyan Filter 2", Every, true},
    {75, "CFc3", Int, QVariant(int(100)), "Cyan Filter 3", Every, true},
    {76, "CFb1", Int, QVariant(int(0)), "Blue Filter 1", Every, true},
    {77, "CFb2", Int, QVariant(int(0)), "Blue Filter 2", Every, true},
    {78, "CFb3", Int, QVariant(int(100)), "Blue Filter 3", Every, true},
    {79, "CFm1", Int, QVariant(int(100)), "Magenta Filter 1", Every, true},
    {80, "CFm2", Int, QVariant(int(0)), "Magenta Filter 2", Every, true},
    {81, "CFm3", Int, QVariant(int(100)), "Magenta Filter 3", Every, true},
    {82, "PRir", Text, QVariant(QString("Factory: -8-Off")), "IR Preset", Every, true},
    {83, "IRco", Int, QVariant(int(0)), "Color Contrast", Every, true},
    {84, "IRho", Int, QVariant(int(0)), "Halation Opacity", Every, true},
    {85, "IRhg", Double, QVariant(double(20)), "Halation Spread", Every, true},
    {86, "PRcz", Text, QVariant(QString("Factory: -8-Off")), "Split Toning", Every, true},
    {87, "BW1c", Text, QVariant(QString("RGB: 252 202 0 ")), "Ink 1 Color", Every, true},
    {88, "BW1s", Int, QVariant(int(0)), "Ink 1 Strength", Every, true},
    {89, "BW1p", Int, QVariant(int(100)), "Ink 1 Position", Every, true},
    {90, "BW2c", Text, QVariant(QString("RGB: 0 0 60 ")), "Ink 2 Color", Every, true},
    {91, "BW2s", Int, QVariant(int(0)), "Ink 2 Strength", Every, true},
    {92, "BW2p", Int, QVariant(int(15)), "Ink 2 Position", Every, true},
    {93, "PRcc", Text, QVariant(QString("Factory: Default")), "Color Conversion Preset", Bw, true},
    {94, "BWcc", Text, QVariant(QString("0 40 -10 0 -40 10")), "Color Converter", Bw, true},
    {95, "PRtx", Text, QVariant(QString("Factory: -8-Off")), "Texture Preset", Every, true},
    {96, "TLop", Int, QVariant(int(100)), "Texture Opacity", Every, true},
    {97, "TLpr", Int, QVariant(int(25)), "Protect Center", Every, true},
    {98, "TBLy", Text,
     QVariant(QString("GrungeFrame1_rgb.jpg*^*0*^*0*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1")),
     "Border Texture Layer", Every, true},
    {99, "TDLy", Text,
     QVariant(QString("dust6_rgb.jpg*^*2*^*0*^*0.6*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1")),
     "Dust & Scratches Texture Layer", Every, true},
    {100, "TLLy", Text,
     QVariant(
         QString("LightLeak_CornerBlob_rgb.jpg*^*2*^*1*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1")),
     "Light Leak Texture Layer", Every, true},
    {101, "TxMO", Text, QVariant(QString("Border")), "Texture Type", Every, false},
    {102, "NLnl", Int, QVariant(int(1)), "Create New Layer", Meta, false},
    {104, "VLsf", Bool, QVariant(false), "Suppress final rendering", Meta, false},
    {105, "SEna", Text, QVariant(QString("Neutral")), "Setting Name", Meta, false},
    {106, "SEca", Text, QVariant(QString("Neutral")), "Setting Category", Meta, false},
    {107, "SEde", Text, QVariant(QString()), "Setting Description", Meta, false},
    {108, "SEus", Bool, QVariant(false), "Is a User Setting", Meta, true},
    {109, "SEmo", Bool, QVariant(false), "Setting has been modified", Meta, true},
    {110, "SEls", LocaleMap, QVariant(QVariantMap()), "Multi-language Setting Name", Meta, false},
    {111, "SElc", LocaleMap, QVariant(QVariantMap()), "Multi-language Category Name", Meta, false},
    {112, "SEld", LocaleMap, QVariant(QVariantMap()), "Multi-language Description", Meta, false},
    {113, "RndS", Int, QVariant(int(1)), "Random Seed", Meta, true},
};

// Builds the integer key from a row. ParameterKey is given a braced list of four characters and a
// terminator here because row.key is only a pointer, without the length of a literal. Exactly four
// characters are read, so each key in the table must have at least four.
int KeyOf(const Row& row) {
    return ParameterKey({row.key[0], row.key[1], row.key[2], row.key[3], '\0'});
}

// A full default setting as the product's filter fills it. It holds every registered key, so it
// can also contain keys that tests have registered in this process; callers that count keys have
// to allow for that.
ParameterSet Defaults() {
    ParameterSet set;
    TestFilter()->FillDefaultParameters(set);
    return set;
}

// The keys of the Colour rows, 45 to 55 in the table. A row added to that category must be added
// here too, and the 11 in the key count of KeepsTheKeysOfTheSetsOwnMode changes with it.
const int kColourKeys[] = {Key::PRsa, Key::CFsb, Key::CSbr, Key::CSby, Key::CSbg, Key::CSbc,
                           Key::CSbb, Key::CSbm, Key::CSsh, Key::CSmi, Key::CShi};
// The keys of the two Bw rows, 93 and 94; the 2 in the same key count stands for them.
const int kBwKeys[] = {Key::PRcc, Key::BWcc};

// Checks both directions. The loop shows that every row of the table is registered as written, and
// the comparison of the two key sets at the end shows that the registry holds nothing beyond the
// table. A new parameter therefore needs a new row here.
TEST(ParameterTable, CreatingTheFilterRegistersExactlyTheTable) {
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    QSet<int> expectedKeys;
    for (const Row& row : kTable) {
        const int key = KeyOf(row);
        // A set, because RndS has two rows. Both are checked against the single registered
        // definition, which works only because they agree on type, default, name and stored flag.
        expectedKeys.insert(key);
        SCOPED_TRACE(row.key);
        EXPECT_EQ(registry.TypeOf(key), row.type);
        const QVariant actual = registry.DefaultOf(key);
        // The type is checked apart from the value because QVariant compares numbers across types:
        // an int 1 equals a double 1.0, so the equality check alone would accept a default held in
        // the wrong type.
        EXPECT_EQ(actual.metaType().id(), row.type);
        EXPECT_EQ(actual, row.defaultValue) << actual.toString().toStdString();
        EXPECT_EQ(registry.NameOf(key), QString::fromUtf8(row.name));
        EXPECT_EQ(registry.IsStored(key), row.stored);
        // For example, CFsb is stored and Colour, so it must be in m7cf and not in m7bw. FUsC is
        // not stored, so it must be in neither, although its category is Every. SEmo is stored and
        // Meta, so it must be in both.
        const bool inColour = row.stored && row.category != Bw;
        const bool inBw = row.stored && row.category != Colour;
        EXPECT_EQ(registry.IsInCategory(key, Code::m7cf), inColour);
        EXPECT_EQ(registry.IsInCategory(key, Code::m7bw), inBw);
    }
    QSet<int> registered;
    for (const int key : registry.Definitions().keys()) {
        // Keys that tests register for themselves live in the same process-wide registry and would
        // otherwise break the comparison, depending on which tests ran before.
        if (!IsTestKey(key)) {
            registered.insert(key);
        }
    }
    EXPECT_EQ(registered, expectedKeys);
    // The table has 112 rows, numbered 1 to 113 without 103. RndS takes two of them, which leaves
    // 111 different keys.
    EXPECT_EQ(expectedKeys.size(), 111);
}

// Two rows exist only if the filter's virtual answers ask for them. The product's filter gets the
// new-layer row and does without the common intensity row; TypeOf answers 0 for a key that was
// never defined. The death test below covers the opposite answers.
TEST(ParameterTable, ConditionalRowsFollowTheFiltersAnswers) {
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    EXPECT_EQ(registry.TypeOf(Key::NLnl), Int);  // new-layer kind 3
    EXPECT_EQ(registry.TypeOf(Key::Intn), 0);    // uses its own output intensity
}

// A filter that answers like the base: no new-layer kind, common output
// intensity. Defined in a child process so the process registry stays as the
// product leaves it.
class CommonIntensityFilter : public EmulsorFilter {
public:
    // The product's filter answers 3 here, which brings in the NLnl row; 0 must leave that row
    // alone.
    int NewLayerKind(int, const ParameterSet&) const override { return 0; }
    bool UsesCommonOutputIntensity() const override { return true; }
    // Runs the common definitions on the finished object. A virtual call made while the
    // EmulsorFilter part is still being constructed does not reach the overrides of this class, so
    // construction alone would not show their effect.
    void DefineCommon() { DefineCommonParameters(); }
};

TEST(ParameterTableDeathTest, CommonRowsAreConditional) {
    // In this style the child process starts the test program again and runs only this test,
    // instead of continuing from a bare fork. The parent's registry is not touched by what the
    // child defines.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The checks run in the child, where a failed EXPECT would not reach the parent, so they are
    // gathered into one flag and handed back as the exit code. NLnl is compared with its state
    // before the filter was made: a filter of kind 0 must neither add nor change it.
    EXPECT_EXIT(
        {
            const int newLayerBefore = ParameterRegistry::Instance().TypeOf(Key::NLnl);
            CommonIntensityFilter filter;
            filter.DefineCommon();
            const ParameterRegistry& registry = ParameterRegistry::Instance();
            const bool ok = registry.TypeOf(Key::Intn) == Int &&
                            registry.DefaultOf(Key::Intn) == QVariant(100) &&
                            registry.IsInCategory(Key::Intn, Code::m7bw) &&
                            registry.TypeOf(Key::NLnl) == newLayerBefore;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// RndS is registered twice, once among the picture parameters and once among the metadata, and
// must be found through either. The CFsb check at the end is the counterpart: it shows that
// category 0 does not simply accept every key.
TEST(ParameterTable, RandomSeedBelongsToEveryModeAndToTheMetadata) {
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    EXPECT_EQ(registry.DefaultOf(Key::RndS), QVariant(1));
    EXPECT_TRUE(registry.IsInCategory(Key::RndS, Code::m7cf));
    EXPECT_TRUE(registry.IsInCategory(Key::RndS, Code::m7bw));
    EXPECT_TRUE(registry.IsInCategory(Key::RndS, 0));
    EXPECT_TRUE(registry.IsInCategory(Key::RndS, Code::FMAF));
    EXPECT_FALSE(registry.IsInCategory(Key::CFsb, 0));  // category 0 owns a member set
}

TEST(ParameterTable, DefaultsAreTheNeutralColourFilmSetting) {
    const ParameterSet set = Defaults();
    // Compared with the registry's own size and not with 111, because keys registered by other
    // tests get a default in the set as well.
    EXPECT_EQ(set.size(), ParameterRegistry::Instance().Definitions().size());
    EXPECT_EQ(set.value(Key::FiMO), QVariant(Code::m7cf));
    EXPECT_EQ(set.value(Key::FUsC), QVariant(true));
    EXPECT_EQ(set.value(Key::PRfo), QVariant(QString("Factory: -8-Off")));
    EXPECT_EQ(set.value(Key::PRto), QVariant(QString("Factory: -8-Neutral")));
    EXPECT_EQ(set.value(Key::PRsa), QVariant(QString("Factory: -8-Neutral")));
    EXPECT_EQ(set.value(Key::PRcc), QVariant(QString("Factory: Default")));
    EXPECT_EQ(set.value(Key::SEna), QVariant(QString("Neutral")));
    EXPECT_EQ(set.value(Key::SEca), QVariant(QString("Neutral")));
    // Intn has no definition for this filter, so no default may appear for it either.
    EXPECT_FALSE(set.contains(Key::Intn));
    // Every value is held in its registered type.
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        // Holds for each entry, so code that reads a fresh default setting finds the registered
        // type and needs no conversion. An int stored where a double is registered would fail
        // here.
        EXPECT_EQ(it->metaType().id(), ParameterRegistry::Instance().TypeOf(it.key()))
            << ParameterKeyText(it.key()).toStdString();
    }
}

// Both versions write the default 100 over the 5 in OvIn. They differ on the stray key, which has
// no definition: the product's override drops it, while the base version only writes the
// registered keys and leaves the 7 standing.
TEST(Filter, FillDefaultParametersEmptiesTheSetFirstUnlikeTheBase) {
    const int stray = ParameterKey("zStr");
    ParameterSet set;
    set.insert(stray, 7);
    set.insert(Key::OvIn, 5);
    TestFilter()->FillDefaultParameters(set);
    EXPECT_FALSE(set.contains(stray));
    EXPECT_EQ(set.value(Key::OvIn), QVariant(100));

    ParameterSet base;
    base.insert(stray, 7);
    base.insert(Key::OvIn, 5);
    // The qualified name switches off virtual dispatch, so the base version runs on the same
    // object whose override was tested above.
    TestFilter()->Filter::FillDefaultParameters(base);
    EXPECT_EQ(base.value(stray), QVariant(7));
    EXPECT_EQ(base.value(Key::OvIn), QVariant(100));
}

// The metadata accessors take a mode, but for this filter they all reach the same set. A name set
// under m7cf is read back under m7bw, and the modified flag is read back under -1. The test
// changes metadata, so it works on a filter of its own.
TEST(Filter, OneMetadataSetServesEveryMode) {
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->Kind(), 0);
    EXPECT_EQ(filter->SettingName(-1), QStringLiteral("Neutral"));
    EXPECT_EQ(filter->SettingName(Code::m7bw), QStringLiteral("Neutral"));
    EXPECT_EQ(filter->SettingCategory(Code::m7cf), QStringLiteral("Neutral"));
    EXPECT_FALSE(filter->IsModified(Code::m7cf));
    EXPECT_FALSE(filter->IsUserSetting(-1));

    filter->SetSettingName(QStringLiteral("Portrait"), Code::m7cf);
    filter->SetModified(true, Code::m7cf);
    EXPECT_EQ(filter->SettingName(Code::m7bw), QStringLiteral("Portrait"));
    EXPECT_TRUE(filter->IsModified(-1));

    // Params gives access to the live set, so values can be planted there in another type. The
    // accessors convert on reading: the int 42 comes back as the text 42, the text true counts as
    // modified, and a missing category reads as an empty string.
    filter->Params(-1).insert(Key::SEna, 42);
    EXPECT_EQ(filter->SettingName(-1), QStringLiteral("42"));
    filter->Params(-1).insert(Key::SEmo, QString("true"));
    EXPECT_TRUE(filter->IsModified(-1));
    filter->Params(-1).remove(Key::SEca);
    EXPECT_TRUE(filter->SettingCategory(-1).isEmpty());
    // Kind 0 is accepted above; for kind 1 the factory answers with a null pointer, so callers
    // have to check the result.
    EXPECT_FALSE(CreateFilter(1));
}

// The default for SEna is not a constant. When a filter is created while the current set is in
// m7bw, the registered default and the new filter's name both become the black-and-white one; the
// category stays the same.
TEST(Filter, DefaultNameFollowsTheModeOfTheCurrentSet) {
    // Static, so that the lambda can use it without a capture and its address stays valid for as
    // long as the lookup is installed. It is assigned anew below because its contents survive a
    // repeated run of the test.
    static ParameterSet current;
    current = EmptySettingsRecord();
    current.insert(Key::FiMO, Code::m7bw);
    SetCurrentParametersLookup([]() -> const ParameterSet* { return &current; });
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    EXPECT_EQ(ParameterRegistry::Instance().DefaultOf(Key::SEna),
              QVariant(QString("Neutral (B&W)")));
    EXPECT_EQ(filter->SettingName(-1), QStringLiteral("Neutral (B&W)"));
    EXPECT_EQ(filter->SettingCategory(-1), QStringLiteral("Neutral"));

    // Puts the shared registry back. The lookup has to go first, and only then does creating
    // another filter register the plain Neutral again. Otherwise tests that run later in this
    // process, such as the table check for SEna, would see the black-and-white name.
    SetCurrentParametersLookup(nullptr);
    CreateFilter(0);
    EXPECT_EQ(ParameterRegistry::Instance().DefaultOf(Key::SEna), QVariant(QString("Neutral")));
}

// Pins the fixed answers the rest of the program relies on. A mode the filter does not know, such
// as 0, has an empty name. The category list is compared with its order, since QStringList
// equality depends on it.
TEST(Filter, ProductAnswers) {
    const std::shared_ptr<Filter> filter = TestFilter();
    EXPECT_EQ(filter->FilterName(), QStringLiteral("Emulsor"));
    EXPECT_EQ(filter->ProductKey(), QByteArray("Velmora Emulsor 5"));
    EXPECT_EQ(filter->ModeName(Code::m7cf), QStringLiteral("ColorFilm"));
    EXPECT_EQ(filter->ModeName(Code::m7bw), QStringLiteral("BlackAndWhite"));
    EXPECT_TRUE(filter->ModeName(0).isEmpty());
    EXPECT_TRUE(filter->LastModeName(Code::m7cf).isEmpty());
    EXPECT_EQ(filter->CompatibleFilterNames(), QStringList{"Emulsor"});
    EXPECT_EQ(filter->SettingCategories(),
              (QStringList{"ColorConversion", "ColorFilter", "ColorSaturation", "Focus", "Grain",
                           "IR", "SplitToning", "Textures", "Tone", "Vignette"}));
    // This answer is what brings the NLnl row into the parameter table.
    EXPECT_EQ(filter->NewLayerKind(0, EmptySettingsRecord()), 3);
    EXPECT_EQ(filter->InitialZoomMode(), 3);
    EXPECT_EQ(filter->TitleModeCount(), 1);
    EXPECT_TRUE(filter->ShowsCmykValues());
    EXPECT_FALSE(filter->UsesCommonOutputIntensity());
    EXPECT_FALSE(filter->NeedsWholeImage());
    EXPECT_FALSE(filter->HasInPreviewTool());
    // The output keeps the size of the input; the filter neither crops nor enlarges.
    EXPECT_EQ(filter->OutputSize(0, EmptySettingsRecord(), QSize(640, 480)), QSize(640, 480));

    const QString legacy = filter->LegacySettingsPath(QStringLiteral("Tone"));
    EXPECT_FALSE(legacy.contains(QLatin1Char('\\')));
    // Only the end of the path is compared because the beginning depends on the user and the
    // machine. The check above requires forward slashes throughout.
    EXPECT_TRUE(legacy.endsWith(QStringLiteral("/Velmora/Emulsor 4/Tone"))) << legacy.toStdString();
}

// The set and the filter carry different names and opposite modified flags, so each title shows
// where both parts came from. At first both are taken from the set.
TEST(Filter, TitleTextTakesNameFromTheSetOrFromTheFilter) {
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    filter->SetSettingName(QStringLiteral("Filter Name"), -1);
    filter->SetModified(false, -1);

    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::SEna, QString("Set Name"));
    set.insert(Key::SEmo, true);
    EXPECT_EQ(filter->TitleText(set), QStringLiteral("Emulsor 5 - Set Name (modified)"));

    // With FiMO set to m7cf the title switches to the filter's own name and flag. The set still
    // says modified at this point, yet the title does not, until the filter itself is marked as
    // modified.
    set.insert(Key::FiMO, Code::m7cf);
    EXPECT_EQ(filter->TitleText(set), QStringLiteral("Emulsor 5 - Filter Name"));
    filter->SetModified(true, -1);
    EXPECT_EQ(filter->TitleText(set), QStringLiteral("Emulsor 5 - Filter Name (modified)"));
}

// Without FiMO there is no mode to prune to, and the call must change nothing at all. The unknown
// key and the filled SEls map are there to show it: with a known mode the first would be removed
// and the second emptied.
TEST(KeepParametersOfMode, WithoutFilterModeLeavesTheSetAsItIs) {
    ParameterSet set = Defaults();
    set.remove(Key::FiMO);
    set.insert(ParameterKey("zUnk"), 3);
    set.insert(Key::SEls, QVariantMap{{"en-us", "Name"}});
    const ParameterSet before = set;
    TestFilter()->KeepParametersOfMode(set);
    EXPECT_EQ(set, before);
}

TEST(KeepParametersOfMode, KeepsTheKeysOfTheSetsOwnMode) {
    // The common starting point for both modes. The unknown key must disappear, and the two locale
    // maps are filled so that emptying them can be seen; their defaults are empty already.
    ParameterSet defaults = Defaults();
    defaults.insert(ParameterKey("zUnk"), 3);
    defaults.insert(Key::SEls, QVariantMap{{"en-us", "Name"}});
    defaults.insert(Key::SElc, QVariantMap{{"en-us", "Category"}});

    for (const int mode : {Code::m7cf, Code::m7bw}) {
        SCOPED_TRACE(ParameterKeyText(mode).toStdString());
        ParameterSet set = defaults;
        // The mode is read from the set itself, not from the filter or the current setting, so
        // each round works on a fresh copy with its own FiMO.
        set.insert(Key::FiMO, mode);
        TestFilter()->KeepParametersOfMode(set);
        const bool colour = mode == Code::m7cf;
        for (const int key : kColourKeys) {
            EXPECT_EQ(set.contains(key), colour) << ParameterKeyText(key).toStdString();
        }
        for (const int key : kBwKeys) {
            EXPECT_EQ(set.contains(key), !colour) << ParameterKeyText(key).toStdString();
        }
        // The first four are registered but not stored, and zUnk is not in the parameter table.
        // With a known mode neither kind survives.
        for (const int key : {Key::FUsC, Key::TxMO, Key::NLnl, Key::VLsf, ParameterKey("zUnk")}) {
            EXPECT_FALSE(set.contains(key)) << ParameterKeyText(key).toStdString();
        }
        // SEna, SEca and SEde are not stored either, yet they stay: the metadata that names a
        // setting is kept apart from the stored flag. The others are stored and valid in both
        // modes.
        for (const int key : {Key::SEna, Key::SEca, Key::SEde, Key::SEmo, Key::SEus, Key::RndS,
                              Key::FiMO, Key::OvIn, Key::TBLy}) {
            EXPECT_TRUE(set.contains(key)) << ParameterKeyText(key).toStdString();
        }
        // The three locale maps keep their keys but lose their contents, so the key must still be
        // present and its map empty.
        for (const int key : {Key::SEls, Key::SElc, Key::SEld}) {
            ASSERT_TRUE(set.contains(key));
            EXPECT_TRUE(set.value(key).toMap().isEmpty());
        }
        // The 86 stored keys of every mode, the keys of this mode, the five metadata keys
        // and the three emptied locale maps.
        const auto productKeys =
            std::count_if(set.keyBegin(), set.keyEnd(), [](int key) { return !IsTestKey(key); });
        // The sums are 105 and 96. Counted from the other side, the 111 keys of the table lose
        // FUsC, TxMO, NLnl and VLsf, and then the keys of the other mode: 111 - 4 - 2 = 105 for
        // colour and 111 - 4 - 11 = 96 for black and white.
        EXPECT_EQ(productKeys, colour ? 86 + 11 + 5 + 3 : 86 + 2 + 5 + 3);
    }
}

// A mode value that the registry does not know gives no list of keys to keep, so pruning is much
// milder than for a known mode: the keys of both film modes stay, and so does the unregistered
// zUnk.
TEST(KeepParametersOfMode, UnknownModeKeepsAllButTheStoredOffKeys) {
    ParameterSet set = Defaults();
    set.insert(Key::FiMO, ParameterKey("zMod"));
    set.insert(ParameterKey("zUnk"), 3);
    TestFilter()->KeepParametersOfMode(set);
    for (const int key : kColourKeys) {
        EXPECT_TRUE(set.contains(key));
    }
    for (const int key : kBwKeys) {
        EXPECT_TRUE(set.contains(key));
    }
    EXPECT_TRUE(set.contains(ParameterKey("zUnk")));
    // FUsC and TxMO are registered as not stored and go even here. SEna has the same flag but
    // stays, so the flag alone does not decide.
    EXPECT_FALSE(set.contains(Key::FUsC));
    EXPECT_FALSE(set.contains(Key::TxMO));
    EXPECT_TRUE(set.contains(Key::SEna));
}

}  // namespace

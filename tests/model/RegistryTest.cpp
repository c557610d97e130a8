// The registry's lookups and the category rules that decide which keys belong
// to a setting of a filter mode.

#include <QMetaType>
#include <limits>

#include "ModelTestSupport.h"

namespace {

const int kUnusedMode = ParameterKey("zMod");  // a mode under which nothing is registered

// One registry serves the whole process, so what a test registers stays for the tests after it.
// That is why each test here uses "z" keys of its own and compares sizes before and after instead
// of expecting fixed counts.
ParameterRegistry& Registry() {
    return ParameterRegistry::Instance();
}

// Each character fills one byte: F, i, M, O are 0x46, 0x69, 0x4D, 0x4F, which together make
// 1181306191. The decimal form matters because setting files name their keys that way.
TEST(ParameterKey, SpellsFourCharactersHighByteFirst) {
    EXPECT_EQ(ParameterKey("FiMO"), 0x46694D4F);
    EXPECT_EQ(ParameterKey("FiMO"), 1181306191);
    EXPECT_EQ(Key::BW1c, 1113010531);
    EXPECT_EQ(ParameterKeyText(Key::SEna), QStringLiteral("SEna"));
    EXPECT_LT(Key::BW1c, Key::FiMO);  // numeric order is the order of the codes
}

// Reading tests start from this record. The three values must be maps even while empty, since an
// absent or invalid value would not have the map type checked here.
TEST(EmptySettingsRecord, HoldsExactlyTheThreeEmptyLocaleMaps) {
    const ParameterSet set = EmptySettingsRecord();
    ASSERT_EQ(set.size(), 3);
    for (const int key : {Key::SEls, Key::SElc, Key::SEld}) {
        ASSERT_TRUE(set.contains(key));
        EXPECT_EQ(set.value(key).metaType().id(), QMetaType::QVariantMap);
        EXPECT_TRUE(set.value(key).toMap().isEmpty());
    }
}

TEST(ParameterRegistry, UnknownKeysGiveNeutralAnswersAndAreNotAdded) {
    const int unknown = ParameterKey("zUnk");
    // The size is taken before the lookups, because a lookup that inserts a blank definition would
    // still give neutral answers and would show only in the count.
    const auto before = Registry().Definitions().size();
    EXPECT_EQ(Registry().TypeOf(unknown), 0);
    EXPECT_TRUE(Registry().NameOf(unknown).isEmpty());
    EXPECT_FALSE(Registry().DefaultOf(unknown).isValid());
    EXPECT_TRUE(Registry().IsStored(unknown));
    EXPECT_FALSE(Registry().IsInCategory(unknown, Code::m7cf));  // m7cf owns a member set
    EXPECT_TRUE(Registry().IsInCategory(unknown, kUnusedMode));
    EXPECT_EQ(Registry().Definitions().size(), before);
    EXPECT_FALSE(Registry().Definitions().contains(unknown));
}

// The rows follow one order of tests: a member of FMAF or of the mode itself is in; otherwise a
// key of the not-stored set is out; otherwise a mode that has no members takes it, and a mode that
// has some refuses it.
TEST(ParameterRegistry, CategoryRulesDecideMembershipOfASetting) {
    const int everyMode = ParameterKey("zEvr");
    const int colourOnly = ParameterKey("zCol");
    const int metaHidden = ParameterKey("zHid");
    const int everyButHiddenMeta = ParameterKey("zBth");
    Registry().Register(everyMode, QMetaType::Int, 1, QStringLiteral("every"), Code::FMAF, true);
    Registry().Register(colourOnly, QMetaType::Int, 1, QStringLiteral("colour"), Code::m7cf, true);
    Registry().Register(metaHidden, QMetaType::Bool, false, QStringLiteral("hidden"), 0, false);
    Registry().Register(everyButHiddenMeta, QMetaType::Int, 1, QStringLiteral("both"), Code::FMAF,
                        true);
    // The second registration adds the key to category 0 without taking it out of FMAF, so it sits
    // in both sets and the table can show which one wins.
    Registry().Register(everyButHiddenMeta, QMetaType::Int, 1, QStringLiteral("both"), 0, false);

    struct Case {
        int key;
        int mode;
        bool in;
    };
    const Case cases[] = {
        {everyMode, Code::m7cf, true},
        {everyMode, Code::m7bw, true},
        {everyMode, kUnusedMode, true},
        {colourOnly, Code::m7cf, true},
        {colourOnly, Code::m7bw, false},
        {colourOnly, kUnusedMode, true},  // a mode without members accepts it
        {metaHidden, Code::m7cf, false},
        {metaHidden, kUnusedMode, false},
        {Key::SEna, Code::m7cf, false},
        {Key::SEna, Code::m7bw, false},
        {Key::SEus, Code::m7cf, true},
        {Key::SEus, Code::m7bw, true},
        {Key::SEus, kUnusedMode, true},
        // A member of FMAF wins over the not-stored set of category 0.
        {everyButHiddenMeta, Code::m7cf, true},
        {everyButHiddenMeta, Code::m7bw, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Registry().IsInCategory(c.key, c.mode), c.in)
            << ParameterKeyText(c.key).toStdString() << " in "
            << ParameterKeyText(c.mode).toStdString();
    }
    // Being stored is a separate question from membership: it looks at the not-stored set alone.
    // So the key registered both ways belongs to both film modes and still counts as not stored.
    EXPECT_FALSE(Registry().IsStored(metaHidden));
    EXPECT_FALSE(Registry().IsStored(Key::SEna));
    EXPECT_FALSE(Registry().IsStored(everyButHiddenMeta));
    EXPECT_TRUE(Registry().IsStored(everyMode));
}

// Type, default and name come from the last call, but membership adds up, so the key answers for
// the colour mode of the first call and the black and white mode of the second.
TEST(ParameterRegistry, RegisteringAgainReplacesTheDefinitionAndKeepsCategories) {
    const int key = ParameterKey("zTwi");
    Registry().Register(key, QMetaType::Int, 5, QStringLiteral("first"), Code::m7cf, true);
    Registry().Register(key, QMetaType::Double, 2.5, QStringLiteral("second"), Code::m7bw, true);
    EXPECT_EQ(Registry().TypeOf(key), QMetaType::Double);
    EXPECT_EQ(Registry().DefaultOf(key), QVariant(2.5));
    EXPECT_EQ(Registry().NameOf(key), QStringLiteral("second"));
    EXPECT_TRUE(Registry().IsInCategory(key, Code::m7cf));
    EXPECT_TRUE(Registry().IsInCategory(key, Code::m7bw));
}

TEST(ParameterRegistry, DefaultsAreKeptInTheRegisteredType) {
    const int key = ParameterKey("zTyp");
    Registry().Register(key, QMetaType::Double, 3, QStringLiteral("typed"), Code::FMAF, true);
    // The type needs a check of its own, because QVariant compares numbers by value and an int 3
    // would equal 3.0.
    EXPECT_EQ(Registry().DefaultOf(key).metaType().id(), QMetaType::Double);
    EXPECT_EQ(Registry().DefaultOf(key), QVariant(3.0));
}

// Numbers outside their control's range move to its nearer end, values that are no finite number
// take the default, and keys without a range (texts, choices, unknown keys) are left alone.
TEST(BoundToRanges, NumbersStayWithinWhatTheirControlCanSet) {
    // The ranges come with the product's parameters, which are registered when the filter is made.
    // Without this call the test would depend on another one having run before it.
    TestFilter();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int key;
        QVariant value;
        QVariant expected;
    } cases[] = {
        {Key::OvIn, 50, 50},  // Output Intensity 20..100
        {Key::OvIn, 5, 20},
        {Key::OvIn, 1e308, 100},
        {Key::OvIn, -1e308, 20},
        {Key::OvIn, 99.9, 99},
        {Key::OvIn, nan, 100},  // the default
        {Key::OvIn, QString("many"), 100},
        {Key::CGsr, 0.05, 0.2},  // Relative Grain Size 0.2..5
        {Key::CGsr, inf, 1.0},
        {Key::CGsr, -inf, 1.0},
        {Key::CGsr, QString("3.5"), 3.5},
        {Key::CFr1, -250, -200},  // the strips' weights -200..200
        {Key::VGds, 0, 1},        // Lump Size 1..100
        {Key::RndS, 1e308, 9999},
        {Key::RndS, 0, 1},
        {Key::CGff, 1e308, 1e308},  // a choice: its readers take what they do not know
        {Key::CFfc, QString("RGB: 1e308 0 0 "), QString("RGB: 1e308 0 0 ")},
        {ParameterKey("zNon"), 1e308, 1e308},
    };
    // An int key loses its fraction and is not rounded, so 99.9 gives 99. A huge but finite 1e308
    // goes to the upper end, while infinity takes the default: 1.0 for the grain size, not 5. Text
    // that reads as a number is converted, so "3.5" becomes the double 3.5.
    for (const Case& c : cases) {
        ParameterSet set;
        set.insert(c.key, c.value);
        BoundToRanges(set);
        EXPECT_EQ(set.value(c.key), c.expected)
            << ParameterKeyText(c.key).toStdString() << " " << c.value.toString().toStdString();
        EXPECT_EQ(set.value(c.key).metaType(), c.expected.metaType())
            << ParameterKeyText(c.key).toStdString();
    }
    // Every int and double of the parameter table has a range its default lies in.
    for (auto it = Registry().Definitions().cbegin(); it != Registry().Definitions().cend(); ++it) {
        // The excepted product keys are left out of the range check. 0x7a is the code of "z", so
        // the last condition skips keys that other tests have left in the shared registry without
        // a range.
        const bool choice = it.key() == Key::FiMO || it.key() == Key::CGff ||
                            it.key() == Key::CGcs || it.key() == Key::NLnl ||
                            it.key() == Key::Intn || it.key() >= 0x7a000000;  // the tests' own
        if (choice || (it->type != QMetaType::Int && it->type != QMetaType::Double)) {
            continue;
        }
        double minimum = 0;
        double maximum = 0;
        ASSERT_TRUE(Registry().RangeOf(it.key(), &minimum, &maximum))
            << ParameterKeyText(it.key()).toStdString();
        EXPECT_GE(it->defaultValue.toDouble(), minimum) << ParameterKeyText(it.key()).toStdString();
        EXPECT_LE(it->defaultValue.toDouble(), maximum) << ParameterKeyText(it.key()).toStdString();
    }
}

// With no filter mode in the set there is no category to test against, so being stored decides,
// and colour and black and white keys pass side by side. The locale maps are refused although they
// are in the set; files carry them as lang elements, not as parameters.
TEST(BelongsToSetting, WithoutFilterModeKeepsEveryStoredKey) {
    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::CFsb, 1);                // colour only, stored
    set.insert(Key::BWcc, QString("0 0"));   // black and white only, stored
    set.insert(ParameterKey("zNon"), 1);     // unknown
    set.insert(Key::SEna, QString("name"));  // stored off
    set.insert(Key::FUsC, true);             // stored off
    EXPECT_TRUE(BelongsToSetting(set, Key::CFsb));
    EXPECT_TRUE(BelongsToSetting(set, Key::BWcc));
    EXPECT_TRUE(BelongsToSetting(set, ParameterKey("zNon")));
    EXPECT_FALSE(BelongsToSetting(set, Key::SEna));
    EXPECT_FALSE(BelongsToSetting(set, Key::FUsC));
    EXPECT_FALSE(BelongsToSetting(set, Key::SEls));

    // Once a mode is present its members decide. The unknown key, accepted a moment ago, now drops
    // out because black and white has a member set that does not hold it.
    set.insert(Key::FiMO, Code::m7bw);
    EXPECT_FALSE(BelongsToSetting(set, Key::CFsb));
    EXPECT_TRUE(BelongsToSetting(set, Key::BWcc));
    EXPECT_FALSE(BelongsToSetting(set, ParameterKey("zNon")));
}

}  // namespace

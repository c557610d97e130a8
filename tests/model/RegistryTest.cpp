// The registry's lookups and the category rules that decide which keys belong
// to a setting of a filter mode.

#include <QMetaType>

#include "ModelTestSupport.h"

namespace {

const int kUnusedMode = ParameterKey("zMod");  // a mode under which nothing is registered

ParameterRegistry& Registry() {
    return ParameterRegistry::Instance();
}

TEST(ParameterKey, SpellsFourCharactersHighByteFirst) {
    EXPECT_EQ(ParameterKey("FiMO"), 0x46694D4F);
    EXPECT_EQ(ParameterKey("FiMO"), 1181306191);
    EXPECT_EQ(Key::BW1c, 1113010531);
    EXPECT_EQ(ParameterKeyText(Key::SEna), QStringLiteral("SEna"));
    EXPECT_LT(Key::BW1c, Key::FiMO);  // numeric order is the order of the codes
}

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
    EXPECT_FALSE(Registry().IsStored(metaHidden));
    EXPECT_FALSE(Registry().IsStored(Key::SEna));
    EXPECT_FALSE(Registry().IsStored(everyButHiddenMeta));
    EXPECT_TRUE(Registry().IsStored(everyMode));
}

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
    EXPECT_EQ(Registry().DefaultOf(key).metaType().id(), QMetaType::Double);
    EXPECT_EQ(Registry().DefaultOf(key), QVariant(3.0));
}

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

    set.insert(Key::FiMO, Code::m7bw);
    EXPECT_FALSE(BelongsToSetting(set, Key::CFsb));
    EXPECT_TRUE(BelongsToSetting(set, Key::BWcc));
    EXPECT_FALSE(BelongsToSetting(set, ParameterKey("zNon")));
}

}  // namespace

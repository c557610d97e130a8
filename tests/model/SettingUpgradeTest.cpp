// The tolerant reader of older setting texts and the upgrade of the previous
// version's settings: value conversions, every fault with its message, the
// neutral settings, the renamed keys and the legacy texture lists.

#include <QMetaType>

#include "ModelTestSupport.h"
#include "model/EmulsorFilter.h"
#include "model/SettingUpgrade.h"
#include "model/SingleLayer.h"

namespace {

// static_cast makes no check at run time, so the reference is valid only while TestFilter hands
// out an EmulsorFilter; with another filter the calls through it would be undefined behaviour.
EmulsorFilter& Emulsor() {
    return static_cast<EmulsorFilter&>(*TestFilter());
}

// Builds a new set on each call, so a test can change its own copy and still compare against an
// untouched Defaults() afterwards.
ParameterSet Defaults() {
    ParameterSet set;
    TestFilter()->FillDefaultParameters(set);
    return set;
}

// A previous-version document (format version 1 unless attributes say
// otherwise) holding the given params.
QString OldDocument(const QString& params,
                    const QString& settingAttributes = QStringLiteral("vlxml_version=\"1\""),
                    const QString& name = QStringLiteral("Old Warm")) {
    // The three-argument arg() fills its places in one pass, so a percent sign inside params
    // cannot be taken for another place. Nothing is escaped here: params go in as markup, and a
    // name with an ampersand has to be escaped by the caller.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setting set=\"Emulsor 4\" "
               "filter=\"Emulsor\" %1><languages><lang locale=\"en_US\" name=\"%2\" "
               "category=\"Classic\" desc=\"From before\"/></languages><parameters>%3"
               "</parameters></setting>\n")
        .arg(settingAttributes, name, params);
}

// The text goes in as raw XML, which lets a case pass a CDATA section as the value. The key is
// written in decimal, the form the keyid attribute carries.
QString Param(int key, const QString& text) {
    return QStringLiteral("<param keyid=\"%1\">%2</param>").arg(key).arg(text);
}

// A layer text with the given file name, mode and opacity, enabled.
QString LayerText(const QString& file, int mode, const char* opacity) {
    // Thirteen fields in the order SingleLayer reads them: name, mode, orientation rule, opacity,
    // enabled, seven zeros and a zoom of 1. Opacity is taken as text so that a case decides its
    // exact spelling.
    return QStringLiteral("%1*^*%2*^*0*^*%3*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1")
        .arg(file)
        .arg(mode)
        .arg(QLatin1String(opacity));
}

// The previous version's whole-list text: count, current index, then per
// layer a lead value 0 and the layer's fields.
QString LegacyList(const QStringList& layers) {
    // The count has to match the layers that follow, because the reader shares the fields out
    // among them. With LayerText a layer takes 14 fields, its lead value and 13 of its own, so two
    // layers give 2 + 2 * 14 = 30. The current index 0 is in range as soon as there is one layer.
    QStringList parts{QString::number(layers.size()), QStringLiteral("0")};
    for (const QString& layer : layers) {
        parts << QStringLiteral("0") << layer;
    }
    return parts.join(QStringLiteral("*^*"));
}

// A key that is absent or holds too short a text leaves the layer at its reset values, because
// FromString ignores texts with fewer than nine fields. The file name is then empty, so a check on
// it also catches a slot that was not filled.
SingleLayer LayerOf(const ParameterSet& set, int key) {
    SingleLayer layer;
    layer.FromString(set.value(key).toString());
    return layer;
}

}  // namespace

// Decimals are cut toward zero for an int: 12.7 gives 12 and -3.9 gives -3. The range of the
// control also applies, which is why the same -3.9 ends as 0 for CFfd. For a bool, "FALSE", "0"
// and an empty text read as false, while "yes" reads as true. Strings keep their outer spaces.
TEST(SettingUpgrade, ValuesConvertToTheTypeTheSetHolds) {
    struct Case {
        int key;
        QVariant before;
        const char* text;
        QVariant expected;
    };
    const Case cases[] = {
        {Key::CFfd, 5, "42", 42},
        {Key::CFfd, 5, "12.7", 12},
        {Key::CFwa, 5, "-3.9", -3},
        {Key::CFfd, 5, "-3.9", 0},  // within what the control can set: 0..100
        {Key::CFbr, 5.0, "8.51", 8.51},
        {Key::CFsl, false, "True", true},
        {Key::CFsl, false, "yes", true},
        {Key::CFsl, true, "FALSE", false},
        {Key::CFsl, true, "0", false},
        {Key::CFsl, true, "<![CDATA[]]>", false},  // an empty text
        {Key::BW1c, QString(), " RGB: 1 2 3 ", QString(" RGB: 1 2 3 ")},
        // A map has no text form: unchanged.
        {ParameterKey("zmap"), QVariantMap{{"a", "b"}}, "text", QVariantMap{{"a", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParameterSet set = EmptySettingsRecord();
        // The reader converts to the type of the value held under the key, not to one guessed from
        // the text, so the entry has to exist before the read.
        set.insert(c.key, c.before);
        QString errors;
        EXPECT_TRUE(Emulsor().ReadSetting(OldDocument(Param(c.key, c.text)), set, errors));
        EXPECT_EQ(errors, QString());
        EXPECT_EQ(set.value(c.key), c.expected);
        // QVariant equality compares numbers across types, so an int 12 equals a double 12.0. The
        // type needs its own check.
        EXPECT_EQ(set.value(c.key).metaType(), c.expected.metaType());
    }
}

// An unknown key is the one fault in the table that leaves the result true: it is reported and
// passed over. The others make the read return false.
TEST(SettingUpgrade, EveryFaultAppendsItsMessage) {
    struct Case {
        QString text;
        bool result;
        const char* message;
    };
    // The 2054847098 in the expected message is this key in decimal: 0x7A7A7A7A, four times the
    // character z. In the same way 1128687204 is 0x43466664, the characters C, F, f and d.
    const int unknown = ParameterKey("zzzz");
    // "inf" is refused although a double could hold it, and a child element in place of characters
    // is a fault. chopped(12) removes the line feed, the ten characters of the closing setting tag
    // and the bracket before it, so that document ends inside the closing parameters tag.
    const Case cases[] = {
        {OldDocument(QStringLiteral("<param keyid=\"12a\">1</param>")), false,
         "keyid \"12a\" was not a number\n"},
        {OldDocument(QStringLiteral("<param keyid=\"-5\">1</param>")), false,
         "keyid \"-5\" was not a number\n"},
        {OldDocument(Param(unknown, "1") + Param(Key::CFfd, "7")), true,
         "keyid 2054847098 does not exist in the new settings\n"},
        {OldDocument(Param(Key::CFfd, "strong")), false,
         "could not convert \"strong\" to int for key 1128687204\n"},
        {OldDocument(Param(Key::CFbr, "wide")), false,
         "could not convert \"wide\" to double for key 1128686194\n"},
        {OldDocument(Param(Key::CFbr, "inf")), false,
         "could not convert \"inf\" to double for key 1128686194\n"},
        {OldDocument(QStringLiteral("<param keyid=\"%1\"><x/></param>").arg(Key::CFfd)), false,
         "There were no characters for keyid \"1128687204\" \n"},
        {OldDocument(Param(Key::CFfd, "7")).chopped(12), false,
         "Error found while trying to read setting\n"},
        {QStringLiteral("<setting><param keyid=\"%1\">2</param></settin>").arg(Key::CFfd), false,
         "Error found while trying to read setting\n"},
        {QString(), false, "Error found while trying to read setting\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ParameterSet set = Defaults();
        // Messages are appended, so text from an earlier step must survive. Starting with an empty
        // string would not reveal an overwrite.
        QString errors = QStringLiteral("earlier\n");
        EXPECT_EQ(Emulsor().ReadSetting(c.text, set, errors), c.result);
        EXPECT_EQ(errors, QStringLiteral("earlier\n") + QLatin1String(c.message));
        EXPECT_FALSE(set.contains(unknown));
    }
}

// Params go into the caller's set one after the other, with no rollback. The 7 is stored, "wide"
// ends the read, and the 9 for CGgo is not reached. A caller that needs all or nothing has to read
// into a copy.
TEST(SettingUpgrade, AFailedReadKeepsWhatItReadBefore) {
    ParameterSet set = Defaults();
    QString errors;
    const QString text =
        OldDocument(Param(Key::CFfd, "7") + Param(Key::CFbr, "wide") + Param(Key::CGgo, "9"));
    EXPECT_FALSE(Emulsor().ReadSetting(text, set, errors));
    EXPECT_EQ(set.value(Key::CFfd), QVariant(7));
    EXPECT_EQ(set.value(Key::CGgo), Defaults().value(Key::CGgo));
    // The languages stand before the parameters in the document, so the name is already stored
    // when the fault comes up. The locale en_US has become the key en-us.
    EXPECT_EQ(set.value(Key::SEls).toMap().value("en-us"), QVariant("Old Warm"));
}

TEST(SettingUpgrade, NamesOfVersionZeroAndLangElements) {
    {
        // Without vlxml_version the setting element names the setting for the
        // user-interface language, also with empty texts.
        ParameterSet set = EmptySettingsRecord();
        QString errors;
        EXPECT_TRUE(Emulsor().ReadSetting(
            QStringLiteral("<setting name=\"Tri-X Look\" category=\"\"/>"), set, errors));
        EXPECT_EQ(set.value(Key::SEls).toMap(), (QVariantMap{{"en-us", "Tri-X Look"}}));
        EXPECT_EQ(set.value(Key::SElc).toMap(), (QVariantMap{{"en-us", ""}}));
    }
    {
        // Version 1 ignores those attributes; a lang without a name changes
        // nothing, a locale tag is normalised.
        ParameterSet set;  // no locale maps: they are added
        QString errors;
        EXPECT_TRUE(Emulsor().ReadSetting(
            QStringLiteral("<setting vlxml_version=\"1\" name=\"Ignored\"><languages>"
                           "<lang locale=\"de_DE\" name=\"\" category=\"Kat\" desc=\"D\"/>"
                           "<lang locale=\"JA_jp\" name=\"Ja\" category=\"JC\"/>"
                           "</languages></setting>"),
            set, errors));
        // The de_DE element has an empty name, so its category and description are dropped as well
        // and the maps hold the ja-jp entry alone. The desc attribute missing there is stored as
        // an empty text.
        EXPECT_EQ(set.value(Key::SEls).toMap(), (QVariantMap{{"ja-jp", "Ja"}}));
        EXPECT_EQ(set.value(Key::SElc).toMap(), (QVariantMap{{"ja-jp", "JC"}}));
        EXPECT_EQ(set.value(Key::SEld).toMap(), (QVariantMap{{"ja-jp", ""}}));
    }
}

// Both spellings of an empty element give the XML reader no characters, and the value stays. This
// differs from an empty CDATA section, which counts as an empty text and is converted, and from a
// child element, which is a fault.
TEST(SettingUpgrade, EmptyParamKeepsTheValue) {
    ParameterSet set = Defaults();
    // A value set here tells "kept" apart from "reset to the default".
    set.insert(Key::CFfc, QString("RGB: 1 2 3 "));
    QString errors;
    EXPECT_TRUE(Emulsor().ReadSetting(
        OldDocument(QStringLiteral("<param keyid=\"%1\"/>").arg(Key::CFfc) +
                    QStringLiteral("<param keyid=\"%1\"></param>").arg(Key::CFfd)),
        set, errors));
    EXPECT_EQ(set.value(Key::CFfc), QVariant(QString("RGB: 1 2 3 ")));
    EXPECT_EQ(set.value(Key::CFfd), Defaults().value(Key::CFfd));
}

// TLpr stays at 40, where the upgrade would halve it to 20. LLly and Intn are seeds that
// ReadSettingXml puts into the set for the older keys, so finding either one here would mean that
// the upgrade path had run.
TEST(SettingUpgrade, ReadSettingNeverUpgrades) {
    ParameterSet set = Defaults();
    QString errors;
    EXPECT_TRUE(Emulsor().ReadSetting(OldDocument(Param(Key::TLpr, "40")), set, errors));
    EXPECT_EQ(set.value(Key::TLpr), QVariant(40));
    EXPECT_FALSE(set.contains(Key::LLly));
    EXPECT_FALSE(set.contains(Key::Intn));
}

// Intn 60 moves to OvIn and its old key is removed, TLpr 25 is halved as an int to 12, and CFfd
// goes through unchanged. TLop ends at 100 even from 0, because its share is worked into the
// layers of a legacy list instead.
TEST(SettingUpgrade, OlderKeysAndValuesMapToTheCurrentOnes) {
    ParameterSet set = Defaults();
    set.insert(Key::TBLy, QString("stale border"));  // replaced all the same
    QString errors;
    const QString text = OldDocument(Param(Key::Intn, "60") + Param(Key::TLpr, "25") +
                                     Param(Key::TLop, "0") + Param(Key::CFfd, "30"));
    ASSERT_TRUE(Emulsor().ReadSettingXml(text, set, errors));
    EXPECT_EQ(errors, QString());
    EXPECT_EQ(set.value(Key::OvIn), QVariant(60));
    EXPECT_FALSE(set.contains(Key::Intn));
    EXPECT_EQ(set.value(Key::TLpr), QVariant(12));
    EXPECT_EQ(set.value(Key::TLop), QVariant(100));
    EXPECT_EQ(set.value(Key::CFfd), QVariant(30));
    // No layers in LLly: the three built-in layers, in the record's format.
    for (const auto& [key, index] : {std::pair{Key::TBLy, 0}, {Key::TDLy, 1}, {Key::TLLy, 2}}) {
        SingleLayer builtIn;
        // The table's text passes through a layer and back because ToString has its own number
        // format, so the raw table text need not equal the stored value. The 0 in TLop does not
        // reach these layers: built-in ones are not scaled.
        builtIn.FromString(BuiltInOverlayTable(index));
        EXPECT_EQ(set.value(key), QVariant(builtIn.ToString()));
    }
    EXPECT_TRUE(set.contains(Key::LLly));  // stays; it is never written
}

// The caller's 30 in OvIn must not survive. A document without Intn counts as full intensity, the
// same 100 that is seeded into Intn before a read.
TEST(SettingUpgrade, IntensityWithoutIntnIsFull) {
    ParameterSet set = Defaults();
    set.insert(Key::OvIn, 30);
    QString errors;
    ASSERT_TRUE(Emulsor().UpgradeSettingXml(OldDocument(QString()), set, errors));
    EXPECT_EQ(set.value(Key::OvIn), QVariant(100));
    EXPECT_EQ(set.value(Key::OvIn).metaType().id(), QMetaType::Int);
}

// The texture category of a file name picks the slot: borders go to TBLy, dust to TDLy and leaks
// to TLLy. Two of the four layers are borders, so GrungeBorder2 replaces tovan_film1.
TEST(SettingUpgrade, LegacyTextureListFillsTheThreeLayers) {
    const QString list = LegacyList({
        LayerText("tovan_film1.png", 0, "0.8"), LayerText("Dust_SCRATCH_4.png", 3, "0.5"),
        LayerText("leak_corner.png", 2, "1"),
        LayerText("GrungeBorder2.png", 5, "0.9"),  // a later border wins
    });
    struct Case {
        const char* opacity;
        float factor;
    };
    // TLop is a percentage: 50 takes the dust from 0.5 to 0.25 and the leak from 1 to 0.5. A 0
    // really makes both fully transparent and is not taken for "not set".
    for (const Case c : {Case{"50", 0.5f}, Case{"0", 0.0f}}) {
        SCOPED_TRACE(c.opacity);
        ParameterSet set = Defaults();
        QString errors;
        ASSERT_TRUE(Emulsor().ReadSettingXml(
            OldDocument(Param(Key::LLly, list) + Param(Key::TLop, c.opacity)), set, errors));

        const SingleLayer border = LayerOf(set, Key::TBLy);
        EXPECT_EQ(border.fileName, QString("GrungeFrame7_rgb.jpg"));
        EXPECT_EQ(border.mode, 5);
        EXPECT_FLOAT_EQ(border.opacity, 0.9f);  // never scaled
        EXPECT_TRUE(border.enabled);

        const SingleLayer dust = LayerOf(set, Key::TDLy);
        EXPECT_EQ(dust.fileName, QString("Dust_SCRATCH_4_rgb.jpg"));
        EXPECT_EQ(dust.mode, 3);
        EXPECT_FLOAT_EQ(dust.opacity, 0.5f * c.factor);

        const SingleLayer leak = LayerOf(set, Key::TLLy);
        EXPECT_EQ(leak.fileName, QString("leak_corner_rgb.jpg"));
        EXPECT_FLOAT_EQ(leak.opacity, 1.0f * c.factor);
    }
}

// For the tovan_film borders, modes 0 and 1 become 8 and mode 4 becomes 2. GrungeBorder1 is
// renamed too but keeps its mode. Tovan_Film1 with capitals misses the fixed rename as well as the
// mode change, gets the plain new ending and still lands in the border slot.
TEST(SettingUpgrade, OldFilmBordersChangeTheirBlendMode) {
    struct Case {
        const char* file;
        int mode;
        const char* expectedFile;
        int expectedMode;
    };
    const Case cases[] = {
        {"tovan_film1.png", 0, "GrungeFrame1_rgb.jpg", 8},
        {"tovan_film3.png", 1, "GrungeFrame3_rgb.jpg", 8},
        {"tovan_film3.png", 4, "GrungeFrame3_rgb.jpg", 2},
        {"GrungeBorder1.png", 0, "GrungeFrame11_rgb.jpg", 0},
        {"Tovan_Film1.png", 0, "Tovan_Film1_rgb.jpg", 0},  // letter case counts here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ParameterSet set = Defaults();
        QString errors;
        const QString list = LegacyList({LayerText(c.file, c.mode, "1")});
        ASSERT_TRUE(Emulsor().ReadSettingXml(OldDocument(Param(Key::LLly, list)), set, errors));
        const SingleLayer border = LayerOf(set, Key::TBLy);
        EXPECT_EQ(border.fileName, QString(c.expectedFile));
        EXPECT_EQ(border.mode, c.expectedMode);
    }
}

// The name alone makes a setting neutral and selects the mode stored in FiMO; the document's
// parameters are discarded. The read succeeds despite the faulty param, yet its message still
// reaches errors, so a true result does not mean that errors is empty.
TEST(SettingUpgrade, NeutralSettingsKeepTheCallersValues) {
    struct Case {
        const char* name;
        int expectedMode;
    };
    for (const Case c : {Case{"Neutral (B&W)", Code::m7bw}, Case{"Neutral", Code::m7cf}}) {
        SCOPED_TRACE(c.name);
        ParameterSet set = Defaults();
        QString errors;
        // Faulty after its names, and with values that would otherwise apply.
        const QString text = OldDocument(Param(Key::CFfd, "40") + Param(Key::CFbr, "wide"),
                                         QStringLiteral("vlxml_version=\"1\""),
                                         QString(c.name).replace("&", "&amp;"));
        EXPECT_TRUE(Emulsor().ReadSettingXml(text, set, errors));
        EXPECT_EQ(errors, QString("could not convert \"wide\" to double for key 1128686194\n"));

        // The whole set is compared, so a stray change to another key would show. LLly and Intn
        // still hold their seeds, since the step that removes Intn does not run for a neutral
        // setting, and CFfd keeps its default instead of the 40.
        ParameterSet expected = Defaults();
        expected.insert(Key::LLly, QString());
        expected.insert(Key::Intn, 100);
        expected.insert(Key::FiMO, c.expectedMode);
        expected.insert(Key::SEls, QVariantMap{{"en-us", c.name}});
        expected.insert(Key::SElc, QVariantMap{{"en-us", "Classic"}});
        expected.insert(Key::SEld, QVariantMap{{"en-us", "From before"}});
        EXPECT_EQ(set, expected);
    }
}

// A failed read returns before the upgrade steps, so a caller that gives up still has the seeds in
// its set. TLpr stands after the faulty param and is neither stored nor halved.
TEST(SettingUpgrade, FaultyTextIsPassedOn) {
    ParameterSet set = Defaults();
    QString errors;
    EXPECT_FALSE(Emulsor().ReadSettingXml(
        OldDocument(Param(Key::CFfd, "x") + Param(Key::TLpr, "40")), set, errors));
    EXPECT_EQ(set.value(Key::Intn), QVariant(100));  // the seeds stay
    EXPECT_EQ(set.value(Key::TLpr), Defaults().value(Key::TLpr));
}

// The result is a slot number in the order of BuiltInOverlayTable: 0 border, 1 dust, 2 leak. Where
// a name fits two, border wins over leak (border_leak) and dust wins over leak (dusty_leak). A
// name without a known word, even an empty one, counts as a border.
TEST(SettingUpgrade, TextureCategories) {
    const std::pair<const char*, int> cases[] = {
        {"GrungeBorder1.png", 0}, {"old_COLOR_FILM.png", 0},
        {"koda_edge.png", 0},     {"painted_edge", 0},
        {"tovan_film3.png", 0},   {"dust6.png", 1},
        {"Big_SCRATCH.png", 1},   {"scan_brush_2", 1},
        {"PaperTexture", 1},      {"LightLeak_1.png", 2},
        {"dusty_leak.png", 1},    {"border_leak.png", 0},
        {"plain.png", 0},         {"", 0},
    };
    for (const auto& [name, category] : cases) {
        EXPECT_EQ(TextureCategoryOf(QString::fromUtf8(name)), category) << name;
    }
}

TEST(SettingUpgrade, TextureFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"tovan_film1.png", "GrungeFrame1_rgb.jpg"},
        {"tovan_film3.png", "GrungeFrame3_rgb.jpg"},
        {"GrungeBorder2.png", "GrungeFrame7_rgb.jpg"},
        {"GrungeBorder1.png", "GrungeFrame11_rgb.jpg"},
        {"tovan_color_film_5_alpha.png", "5_5025349740_413386132d_o_rgb.jpg"},
        {"tovan_color_film_2.png", "2_5025340072_da89725d28_o_rgb.jpg"},
        {"dust6.PNG", "dust6.PNG_rgb.jpg"},
        {"a.png.png", "a_rgb.jpg"},
    };
    for (const auto& [older, current] : cases) {
        EXPECT_EQ(TextureFileNameFor(QString::fromUtf8(older)), QString::fromUtf8(current));
    }
}

// The en-us text decides: absent or empty, it becomes "Upgraded"; otherwise " - Upgraded" is
// appended. The ja-jp entry stays as it was.
TEST(SettingUpgrade, ImportedCategoryIsMarked) {
    const std::pair<QVariantMap, QVariantMap> cases[] = {
        {{}, {{"en-us", "Upgraded"}}},
        {{{"en-us", ""}, {"ja-jp", "J"}}, {{"en-us", "Upgraded"}, {"ja-jp", "J"}}},
        {{{"en-us", "Classic"}}, {{"en-us", "Classic - Upgraded"}}},
    };
    for (const auto& [before, after] : cases) {
        ParameterSet set = EmptySettingsRecord();
        set.insert(Key::SElc, before);
        Emulsor().UpgradeSettings(set);
        EXPECT_EQ(set.value(Key::SElc).toMap(), after);
    }
    ParameterSet withoutMap;
    Emulsor().UpgradeSettings(withoutMap);
    EXPECT_EQ(withoutMap.value(Key::SElc).toMap(), (QVariantMap{{"en-us", "Upgraded"}}));
    ParameterSet unchanged = EmptySettingsRecord();
    // The qualified name bypasses virtual dispatch and runs the base class version, which leaves
    // the record alone; the mark belongs to the derived filter.
    TestFilter()->Filter::UpgradeSettings(unchanged);
    EXPECT_EQ(unchanged, EmptySettingsRecord());
}

// The four raw ids are Intn, TLpr, TLop and LLly in decimal; 1231975534, for example, is
// 0x496E746E. The list has 22 fields, two in front and ten per layer: a lead value and nine of its
// own. TLop 0 takes the dust from 0.6 to 0 but leaves the border at 0.7.
TEST(SettingUpgrade, AnOlderSettingUpgradesWhole) {
    // Format version 0 with the older keys and a texture list in the oldest
    // form (nine fields per layer; every layer of a list has the same share).
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<setting set=\"Emulsor 4\" filter=\"Emulsor\" name=\"Faded Print\" category=\"Vintage\">\n"
        "  <parameters>\n"
        "    <param keyid=\"1231975534\">70</param>\n"
        "    <param keyid=\"1414295666\">30</param>\n"
        "    <param keyid=\"1414295408\">0</param>\n"
        "    <param "
        "keyid=\"1280076921\">2*^*0*^*0*^*tovan_film3.png*^*1*^*0*^*0.7*^*1*^*0*^*0*^*0*^*0"
        "*^*0*^*scratches2.png*^*2*^*0*^*0.6*^*1*^*0*^*0*^*0*^*0"
        "</param>\n"
        "  </parameters>\n"
        "</setting>\n");
    ParameterSet set = Defaults();
    QString errors;
    ASSERT_TRUE(Emulsor().ReadSettingXml(text, set, errors));
    EXPECT_EQ(errors, QString());
    // The mark on the category comes from this separate call. It has to follow the read, which
    // would otherwise replace the marked text with the document's "Vintage".
    Emulsor().UpgradeSettings(set);

    EXPECT_EQ(set.value(Key::SEls).toMap(), (QVariantMap{{"en-us", "Faded Print"}}));
    EXPECT_EQ(set.value(Key::SElc).toMap(), (QVariantMap{{"en-us", "Vintage - Upgraded"}}));
    EXPECT_EQ(set.value(Key::OvIn), QVariant(70));
    EXPECT_FALSE(set.contains(Key::Intn));
    EXPECT_EQ(set.value(Key::TLpr), QVariant(15));
    EXPECT_EQ(set.value(Key::TLop), QVariant(100));
    EXPECT_EQ(set.value(Key::TBLy),
              QVariant(QString(
                  "GrungeFrame3_rgb.jpg*^*8*^*0*^*0.7*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1")));
    EXPECT_EQ(
        set.value(Key::TDLy),
        QVariant(QString("scratches2_rgb.jpg*^*2*^*0*^*0*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1")));
    // The list names no leak, so that slot takes the built-in layer with its own opacity,
    // untouched by the 0 in TLop.
    SingleLayer leak;
    leak.FromString(BuiltInOverlayTable(2));
    EXPECT_EQ(set.value(Key::TLLy), QVariant(leak.ToString()));

    // Kept only until the set is pruned to its mode; never written.
    TestFilter()->KeepParametersOfMode(set);
    EXPECT_FALSE(set.contains(Key::LLly));
}

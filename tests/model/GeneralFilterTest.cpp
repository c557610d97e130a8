// The filter context: creation and the hooks it installs, applying sets and
// setting references, loading settings by name from temporary factory and
// user trees (escaped names, names that try to leave the folder), the
// parameter copy, product texts and the output size.

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "FakeHostAdapter.h"
#include "ModelTestSupport.h"
#include "model/GeneralFilter.h"
#include "model/SettingFile.h"
#include "model/SettingNames.h"

namespace {

// Points the all-users data folder (factory tree) and the per-user data
// folder at temporary folders for one test.
class DataFolders {
public:
    // The initializers read the old environment before the body overwrites it, so the destructor
    // can put back what was there. The temporary folders are declared first and so exist by then.
    DataFolders()
        : m_savedData(qgetenv("EMULSOR_DATA_DIR")),
          m_hadXdg(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          m_savedXdg(qgetenv("XDG_DATA_HOME")) {
        qputenv("EMULSOR_DATA_DIR", m_data.path().toUtf8());
        // In test mode QStandardPaths uses its own folders and ignores XDG_DATA_HOME, so it has to
        // be off for the temporary user tree to take effect.
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_DATA_HOME", m_user.path().toUtf8());
    }
    ~DataFolders() {
        qputenv("EMULSOR_DATA_DIR", m_savedData);
        if (m_hadXdg) {
            qputenv("XDG_DATA_HOME", m_savedXdg);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
        // The shared test environment runs with test mode on, so later tests expect it back in
        // that state.
        QStandardPaths::setTestModeEnabled(true);
    }
    DataFolders(const DataFolders&) = delete;
    DataFolders& operator=(const DataFolders&) = delete;

    QString DataRoot() const { return m_data.path(); }
    QString FactoryRoot() const { return m_data.path() + "/Velmora/Emulsor 5"; }
    QString UserRoot() const { return m_user.path() + "/Velmora/Emulsor 5"; }

private:
    QTemporaryDir m_data;
    QTemporaryDir m_user;
    QByteArray m_savedData;
    bool m_hadXdg;
    QByteArray m_savedXdg;
};

// A setting file named `name` whose Filter Density is `density`.
void WriteSetting(const QString& path, const QString& name, int density) {
    // The file holds its name and category as text by language. Loading turns the en-us name into
    // the plain SEna entry that the tests compare.
    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::SEls, QVariantMap{{"en-us", name}});
    set.insert(Key::SElc, QVariantMap{{"en-us", "Tests"}});
    set.insert(Key::FiMO, Code::m7cf);
    set.insert(Key::CFfd, density);
    // A failed assertion returns only from this helper. The calling test runs on and then fails
    // where it expects the file.
    ASSERT_TRUE(SaveSettingFile(path, set, QStringLiteral("Emulsor"))) << path.toStdString();
}

ParameterSet Defaults() {
    ParameterSet set;
    TestFilter()->FillDefaultParameters(set);
    return set;
}

// Builds a set of four entries as long as key is not one of the first three. ApplyHostParameters
// takes category, name, user flag and one more entry as a reference to a file; with three or five
// entries it applies the values themselves.
ParameterSet Reference(const char* category, const char* name, bool user, int key,
                       const QVariant& value) {
    ParameterSet set;
    set.insert(Key::SEca, QString::fromUtf8(category));
    set.insert(Key::SEna, QString::fromUtf8(name));
    set.insert(Key::SEus, user);
    set.insert(key, value);
    return set;
}

// Gives each test a live context on a fake host and its own folder trees. m_folders is declared
// first, so the environment points at the temporary folders before the other members exist and
// until after they are gone.
class GeneralFilterTest : public testing::Test {
protected:
    void SetUp() override {
        // The factory tree must exist for its folder to be reported; one test removes it to see
        // the other case.
        QDir().mkpath(m_folders.FactoryRoot() + "/Emulsor");
        // Read before creation, because creating the context installs its own converter and
        // destroying it must bring this one back.
        m_converterBefore = VLColor::InstalledColorConverter();
        m_context = CreateGeneralFilter(&m_host, 0);
        // A fatal failure here skips the test body but not TearDown, which then passes null to
        // DestroyGeneralFilter.
        ASSERT_NE(m_context, nullptr);
        m_filter = GeneralFilter::Instance();
    }
    // A test that destroys the context itself must set m_context to null, or it would be destroyed
    // a second time here.
    void TearDown() override { DestroyGeneralFilter(m_context); }

    QString Factory(const QString& file) const {
        return m_folders.FactoryRoot() + "/Emulsor/" + file;
    }
    QString User(const QString& file) const { return m_folders.UserRoot() + "/Emulsor/" + file; }
    int Density() const { return m_filter->CurrentParameters().value(Key::CFfd).toInt(); }

    DataFolders m_folders;
    FakeHostAdapter m_host;
    VLColor::ColorConverter m_converterBefore = nullptr;
    IGeneralFilter* m_context = nullptr;
    GeneralFilter* m_filter = nullptr;
};

}  // namespace

TEST_F(GeneralFilterTest, CreationMakesTheProcessWideContext) {
    EXPECT_EQ(m_filter, dynamic_cast<GeneralFilter*>(m_context));
    EXPECT_EQ(qobject_cast<IGeneralFilter*>(m_filter), m_context);
    // qt_metacast returns an untyped pointer, so it must already point at the right base part of
    // the object. Each result is therefore compared with the pointer of its own type, as the two
    // addresses may differ.
    EXPECT_EQ(m_filter->qt_metacast("IGeneralFilter"), static_cast<void*>(m_context));
    EXPECT_EQ(m_filter->qt_metacast("GeneralFilter"), static_cast<void*>(m_filter));
    // Without a parent no other QObject deletes the context; its life ends with
    // DestroyGeneralFilter.
    EXPECT_EQ(m_filter->parent(), nullptr);
    EXPECT_EQ(m_filter->HostAdapter(), &m_host);
    ASSERT_TRUE(m_filter->GetFilter());
    EXPECT_EQ(m_filter->GetFilter()->Kind(), 0);
    EXPECT_EQ(m_filter->CurrentParameters(), Defaults());
}

TEST_F(GeneralFilterTest, ColourConversionGoesThroughTheImageSourceWhileTheContextLives) {
    VLColor cmyk;
    cmyk.mode = VLColor::ModeCMYK;
    cmyk.channels[0] = 10;
    cmyk.channels[1] = 20;
    cmyk.channels[2] = 30;
    cmyk.channels[3] = 40;
    // 300 does not fit in a byte: 300 - 256 = 44 is what ToRgb8 returns for the first channel. The
    // fourth value is dropped, since RGB has three channels.
    m_host.converted = {300, 2, 3, 4};
    EXPECT_EQ(cmyk.ToRgb8(), (std::array<std::uint8_t, 3>{44, 2, 3}));  // low 8 bits
    ASSERT_EQ(m_host.colorCalls.size(), 1u);
    EXPECT_EQ(m_host.colorCalls[0].fromMode, VLColor::ModeCMYK);
    EXPECT_EQ(m_host.colorCalls[0].toMode, VLColor::ModeRGB);
    EXPECT_EQ(m_host.colorCalls[0].in, (HostColor{10, 20, 30, 40}));

    // A pair the source cannot convert leaves the target as the caller set it.
    m_host.leaveUntouched = true;
    // The prefilled values differ from the source and from the fake host's answer, so a write to
    // the checked channels would show.
    std::int16_t target[4] = {7, 8, 9, 10};
    const std::int16_t source[4] = {1, 1, 1, 1};
    HostColorConvert(3, source, 1, target);
    EXPECT_EQ(target[0], 7);
    EXPECT_EQ(target[3], 10);

    DestroyGeneralFilter(m_context);
    // Keeps TearDown from destroying the same context again.
    m_context = nullptr;
    EXPECT_EQ(GeneralFilter::Instance(), nullptr);
    EXPECT_EQ(VLColor::InstalledColorConverter(), m_converterBefore);
    // Called late, the context's conversion does nothing.
    m_host.leaveUntouched = false;
    HostColorConvert(3, source, 1, target);
    EXPECT_EQ(target[0], 7);
    // The two calls are the one from ToRgb8 and the one left untouched. The late call adds none,
    // and with leaveUntouched off it would have put 300 into target[0] had it reached the host.
    EXPECT_EQ(m_host.colorCalls.size(), 2u);
    DestroyGeneralFilter(nullptr);
}

TEST_F(GeneralFilterTest, DefaultNamesFollowTheCurrentSetOnlyWhileTheContextLives) {
    // The default name depends on the mode in the current set: the black-and-white mode adds
    // "(B&W)". Once the context is gone there is no set to ask, and the plain name comes back.
    m_filter->CurrentParameters().insert(Key::FiMO, Code::m7bw);
    EXPECT_EQ(CurrentSettingBaseName(), QString("Neutral (B&W)"));
    DestroyGeneralFilter(m_context);
    m_context = nullptr;
    EXPECT_EQ(CurrentSettingBaseName(), QString("Neutral"));
}

TEST_F(GeneralFilterTest, FailedCreationLeavesEverythingAsItWas) {
    // The second creation fails while the first context is alive, so the instance, the converter
    // and the default-name hook must all still belong to the first.
    FakeHostAdapter other;
    EXPECT_EQ(CreateGeneralFilter(&other, 1), nullptr);  // no filter of that kind
    EXPECT_EQ(GeneralFilter::Instance(), m_filter);
    EXPECT_EQ(VLColor::InstalledColorConverter(), &HostColorConvert);
    // Changing the first context's set and seeing the name follow shows that the name hook still
    // reads that set.
    m_filter->CurrentParameters().insert(Key::FiMO, Code::m7bw);
    EXPECT_EQ(CurrentSettingBaseName(), QString("Neutral (B&W)"));
}

TEST_F(GeneralFilterTest, SettingReferencesAndPlainSets) {
    WriteSetting(Factory("Warm__Soft.f1s"), "Soft Warm", 40);
    WriteSetting(User("Mine__Look.f1s"), "My Look", 55);
    // Category and name are joined by "__" and ":" is written as "-2-", so category "Warm" with
    // name "Soft:Grain" leads to this file.
    WriteSetting(Factory("Warm__Soft-2-Grain.f1s"), "Soft Grain", 66);
    const int before = Defaults().value(Key::CFfd).toInt();
    struct Case {
        const char* what;
        ParameterSet set;
        int result;
        int density;
        QString name;
        bool user;
    };
    ParameterSet fiveEntries = Reference("Warm", "Soft", false, Key::FiMO, Code::m7cf);
    // The fifth entry turns the reference into plain values. The density becomes 7, not the 40 in
    // the Warm__Soft file, and the name stays "Soft" instead of the file's "Soft Warm".
    fiveEntries.insert(Key::CFfd, 7);
    const Case cases[] = {
        {"factory reference", Reference("Warm", "Soft", false, Key::FiMO, Code::m7cf), 0, 40,
         "Soft Warm", false},
        {"user reference; the file wins over the fourth entry",
         Reference("Mine", "Look", true, Key::CFfd, 1), 0, 55, "My Look", true},
        {"names are escaped as the catalogue writes them",
         Reference("Warm", "Soft:Grain", false, Key::RndS, 3), 0, 66, "Soft Grain", false},
        {"missing file", Reference("Warm", "Missing", false, Key::FiMO, Code::m7cf), -1, before,
         "Neutral", false},
        {"five entries are plain values", fiveEntries, 0, 7, "Soft", false},
        {"three entries are plain values",
         ParameterSet{{Key::SEca, "C"}, {Key::SEna, "N"}, {Key::SEus, true}}, 0, before, "N", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name and user flag are also kept in the filter, outside the parameter set, so all
        // three are reset. Otherwise the missing-file row would see the name left by the row
        // before it.
        m_filter->CurrentParameters() = Defaults();
        m_filter->GetFilter()->SetSettingName("Neutral", -1);
        m_filter->GetFilter()->SetUserSetting(false, -1);
        const ParameterSet caller = c.set;
        EXPECT_EQ(m_filter->ApplyHostParameters(c.set), c.result);
        EXPECT_EQ(c.set, caller);  // the caller's set is not changed
        const ParameterSet& current = m_filter->CurrentParameters();
        EXPECT_EQ(Density(), c.density);
        EXPECT_EQ(m_filter->GetFilter()->SettingName(-1), c.name);
        EXPECT_EQ(m_filter->GetFilter()->IsUserSetting(-1), c.user);
        // On success the identity in the set must agree with the one in the filter. On failure the
        // whole set is compared, so a partly applied reference would be noticed.
        if (c.result == 0) {
            EXPECT_EQ(current.value(Key::SEna), QVariant(c.name));
            EXPECT_EQ(current.value(Key::SEus), QVariant(c.user));
        } else {
            EXPECT_EQ(current, Defaults());
        }
    }
}

TEST_F(GeneralFilterTest, ApplySettingSignalsOnlyWhenTheSetWasApplied) {
    int emitted = 0;
    QObject::connect(m_filter, &GeneralFilter::newSettingLoaded, [&emitted] { ++emitted; });
    // A single entry is no reference, so it is applied as a plain value over the current set.
    EXPECT_EQ(m_context->ApplySetting(ParameterSet{{Key::CFfd, 12}}), 0);
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(Density(), 12);
    // The failed reference must neither signal nor let its fourth entry, density 3, replace the 12
    // set before.
    EXPECT_EQ(m_context->ApplySetting(Reference("Warm", "Missing", false, Key::CFfd, 3)), -1);
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(Density(), 12);
    WriteSetting(Factory("Soft.f1s"), "Soft", 21);
    EXPECT_EQ(m_context->LoadSettingByName(true, "", "Soft"), 0);
    EXPECT_EQ(emitted, 1);  // loading by name does not signal
}

TEST_F(GeneralFilterTest, FlatLocaleMapsBecomeMaps) {
    struct Case {
        const char* text;
        QVariantMap expected;
    };
    // The text is a run of triples: key, type name and value, parted by " -=- ". A last triple
    // without its value is dropped, as with "de-de", while an empty value is kept as an empty
    // string. The type counts too: "int" gives the number 12, not text.
    const Case cases[] = {
        {"en-us -=- QString -=- Warm -=- ja-jp -=- QString -=- \xE6\x9A\x96",
         {{"en-us", "Warm"}, {"ja-jp", "\xE6\x9A\x96"}}},
        {"en-us -=- QString -=- Warm", {{"en-us", "Warm"}}},
        {"", {}},
        {"en-us -=- QString -=- Warm -=- de-de -=- QString", {{"en-us", "Warm"}}},
        {"en-us -=- QString -=- ", {{"en-us", ""}}},
        {"n -=- int -=- 12", {{"n", 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(m_filter->ApplyHostParameters(
                      ParameterSet{{Key::SEls, QString(c.text)}, {Key::BW1c, QString(c.text)}}),
                  0);
        const QVariant map = m_filter->CurrentParameters().value(Key::SEls);
        // toMap() also returns an empty map for a value that is no map, so without this check the
        // empty text would pass unconverted.
        EXPECT_EQ(map.metaType().id(), QMetaType::QVariantMap);
        EXPECT_EQ(map.toMap(), c.expected);
        // Other text keys keep their text.
        EXPECT_EQ(m_filter->CurrentParameters().value(Key::BW1c), QVariant(QString(c.text)));
    }
}

TEST_F(GeneralFilterTest, SettingIdentityGoesToTheFilter) {
    EXPECT_EQ(m_context->TitleText(), QString("Emulsor 5 - Neutral"));
    // Five entries, so category, name and user flag are applied as values and no file is looked
    // up.
    const ParameterSet set{{Key::SEna, "Dusk"},
                           {Key::SEca, "Evening"},
                           {Key::SEmo, true},
                           {Key::SEus, true},
                           {Key::FiMO, Code::m7bw}};
    EXPECT_EQ(m_filter->ApplyHostParameters(set), 0);
    const std::shared_ptr<Filter> filter = m_filter->GetFilter();
    // The set carries the black-and-white mode, yet asking with the colour mode gives the same
    // name.
    EXPECT_EQ(filter->SettingName(Code::m7cf), QString("Dusk"));
    EXPECT_EQ(filter->SettingCategory(-1), QString("Evening"));
    EXPECT_TRUE(filter->IsModified(-1));
    EXPECT_TRUE(filter->IsUserSetting(-1));
    EXPECT_EQ(m_context->TitleText(), QString("Emulsor 5 - Dusk (modified)"));
}

TEST_F(GeneralFilterTest, LoadSettingByNameFindsEscapedFileNames) {
    WriteSetting(Factory("Soft Look.f1s"), "Soft Look", 21);
    WriteSetting(Factory("Warm__Soft-2-Grain.f1s"), "Soft Grain", 22);
    // Traced from the third row below: "/" becomes "-5-", giving "B-5-W"; "*" becomes "-8-" and
    // the two blanks become one "_", giving "Hard-8-_Two".
    WriteSetting(Factory("B-5-W__Hard-8-_Two.f1s"), "Hard", 23);
    WriteSetting(User("Mine__Look.f1s"), "My Look", 24);
    struct Case {
        bool factory;
        const char* category;
        const char* name;
        int result;
        int density;
    };
    const int before = Defaults().value(Key::CFfd).toInt();
    // The first argument picks the tree: true for factory, false for user. An empty category
    // leaves out the "__" as well, so the file name is the escaped name alone.
    const Case cases[] = {
        {true, "", " Soft Look ", 0, 21},      // trimmed, no "__"
        {true, "Warm", "Soft:Grain ", 0, 22},  // ":" escaped
        {true, "B/W", "Hard*  Two", 0, 23},    // "/", "*" and two blanks escaped
        {false, "Mine", "Look", 0, 24},        // user tree
        {true, "Mine", "Look", -1, before},    // not in the factory tree
        {true, "Warm", "Missing", -1, before}, {true, "", "", -1, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + "|" + c.name);
        // Without the reset a failed load would still show the density of the row before, such as
        // 24 after the user-tree row.
        m_filter->CurrentParameters() = Defaults();
        EXPECT_EQ(m_context->LoadSettingByName(c.factory, c.category, c.name), c.result);
        EXPECT_EQ(Density(), c.density);
    }
}

TEST_F(GeneralFilterTest, NamesThatLeaveTheFolderReadNothing) {
    // Files a traversal would reach, each with a density that would show.
    WriteSetting(m_folders.FactoryRoot() + "/secret.f1s", "Secret", 91);
    // Category "../x" and name "secret" join to "../x__secret", which from the filter's folder
    // would lead here.
    WriteSetting(m_folders.FactoryRoot() + "/x__secret.f1s", "Secret", 92);
    // The data root lies three levels above the filter's factory folder, so "../../../secret"
    // would reach this file.
    WriteSetting(m_folders.DataRoot() + "/secret.f1s", "Secret", 93);
    WriteSetting(m_folders.UserRoot() + "/secret.f1s", "Secret", 94);
    // This file is inside the filter's own folder, but a name may not lead into a subfolder
    // either.
    WriteSetting(m_folders.FactoryRoot() + "/Emulsor/sub/secret.f1s", "Secret", 95);
    struct Case {
        bool factory;
        const char* category;
        const char* name;
    };
    const Case cases[] = {
        {true, "", "../secret"},     {true, "", "../../../secret"}, {true, "", "..\\secret"},
        {true, "..", "secret"},      {true, "../x", "secret"},      {true, "", ".."},
        {true, "", "sub/secret"},    {true, "", "/tmp/secret"},     {false, "", "../secret"},
        {false, "..\\..", "secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + "|" + c.name);
        m_filter->CurrentParameters() = Defaults();
        // Each row names a file or folder outside the plain file names of the tree, and the load
        // must report failure without touching the set.
        EXPECT_EQ(m_context->LoadSettingByName(c.factory, c.category, c.name), -1);
        EXPECT_EQ(m_filter->CurrentParameters(), Defaults());
        // The same names as a setting reference.
        EXPECT_EQ(m_filter->ApplyHostParameters(
                      Reference(c.category, c.name, !c.factory, Key::FiMO, Code::m7cf)),
                  -1);
        // The set is compared whole because the four entries, if wrongly taken as plain values,
        // would change the name and category but not the density.
        EXPECT_EQ(m_filter->CurrentParameters(), Defaults());
    }
}

TEST_F(GeneralFilterTest, MissingFactoryTreeReadsNothing) {
    // SetUp made the tree and the context already exists, so this also shows that the folder is
    // looked up at the time of the call.
    QDir(m_folders.DataRoot() + "/Velmora").removeRecursively();
    EXPECT_EQ(m_context->FactorySettingsFolder(), QString());
    EXPECT_EQ(m_context->LoadSettingByName(true, "", "x"), -1);
    EXPECT_EQ(m_filter->ApplyHostParameters(Reference("", "x", false, Key::FiMO, Code::m7cf)), -1);
}

TEST_F(GeneralFilterTest, SettingsFolders) {
    EXPECT_EQ(m_context->FactorySettingsFolder(), m_folders.FactoryRoot());
    EXPECT_EQ(m_context->UserSettingsFolder(), m_folders.UserRoot());
    EXPECT_TRUE(QFileInfo(m_folders.UserRoot()).isDir());  // created on demand
}

TEST_F(GeneralFilterTest, GetParametersKeepsTheStoredKeysOfTheMode) {
    // Puts a name into the current set, so that its absence from the copy shows it was left out on
    // purpose.
    m_filter->CurrentParameters().insert(Key::SEna, QString("Named"));
    for (const int mode : {Code::m7cf, Code::m7bw}) {
        SCOPED_TRACE(ParameterKeyText(mode).toStdString());
        m_filter->CurrentParameters().insert(Key::FiMO, mode);
        ParameterSet set{{ParameterKey("zzzz"), 1}};  // replaced whole
        EXPECT_EQ(m_context->GetParameters(set), 0);
        EXPECT_FALSE(set.contains(Key::SEna));
        EXPECT_FALSE(set.contains(Key::SEca));
        EXPECT_FALSE(set.contains(Key::FUsC));
        EXPECT_FALSE(set.contains(ParameterKey("zzzz")));
        EXPECT_EQ(set.value(Key::FiMO), QVariant(mode));
        // Which keys are copied depends on the mode: CSbr comes only with the colour mode and BWcc
        // only with the black-and-white one.
        EXPECT_EQ(set.contains(Key::CSbr), mode == Code::m7cf);
        EXPECT_EQ(set.contains(Key::BWcc), mode == Code::m7bw);
        for (auto it = set.cbegin(); it != set.cend(); ++it) {
            EXPECT_EQ(it.value(), m_filter->CurrentParameters().value(it.key()));
        }
    }
}

TEST_F(GeneralFilterTest, LoadSettingFromStringFillsOnlyTheGivenSet) {
    ParameterSet source = Defaults();
    // Loading must turn this en-us text into the SEna entry "Text" checked below.
    source.insert(Key::SEls, QVariantMap{{"en-us", "Text"}});
    source.insert(Key::CFfd, 33);
    QString text;
    ASSERT_TRUE(SettingToXmlString(source, text));
    // The filter name in the text comes from the live context; without one it is empty, as a later
    // test shows.
    EXPECT_TRUE(text.contains("filter=\"Emulsor\""));

    ParameterSet set = EmptySettingsRecord();
    EXPECT_EQ(m_context->LoadSettingFromString(set, text), 0);
    EXPECT_EQ(set.value(Key::CFfd), QVariant(33));
    EXPECT_EQ(set.value(Key::SEna), QVariant(QString("Text")));
    ParameterSet garbage = EmptySettingsRecord();
    // Broken text also returns 0, so a caller cannot tell from the result whether anything was
    // read.
    EXPECT_EQ(m_context->LoadSettingFromString(garbage, "<setting"), 0);
    EXPECT_EQ(m_filter->CurrentParameters(), Defaults());
}

TEST_F(GeneralFilterTest, ProductTextsAndOutputSize) {
    EXPECT_EQ(m_context->LocalizedProductName(), QString("Emulsor"));
    EXPECT_EQ(m_context->ProductKey(), QString("Velmora Emulsor 5"));
    EXPECT_EQ(m_context->NewLayerKind(), 3);
    // The layer kind must not depend on a mode being present in the set.
    m_filter->CurrentParameters().remove(Key::FiMO);
    EXPECT_EQ(m_context->NewLayerKind(), 3);

    // The size comes from the document: 110 - 10 = 100 wide and 220 - 20 = 200 high. The 5 by 5
    // image is there to show if the wrong rectangle were used.
    m_host.documentBounds = PixelRect(10, 20, 110, 220);
    m_host.imageBounds = PixelRect(0, 0, 5, 5);
    EXPECT_EQ(m_filter->OutputSize(), QSize(100, 200));
    // An empty document gives a zero size and does not fall back to the image bounds.
    m_host.documentBounds = PixelRect();
    EXPECT_EQ(m_filter->OutputSize(), QSize(0, 0));
}

TEST(GeneralFilterWithout, StringFormWithoutAContextNamesNoFilter) {
    // This test uses no fixture, so it also relies on earlier tests having destroyed their
    // contexts.
    ASSERT_EQ(GeneralFilter::Instance(), nullptr);
    QString text;
    ASSERT_TRUE(SettingToXmlString(EmptySettingsRecord(), text));
    EXPECT_TRUE(text.contains("filter=\"\""));
}

TEST(Filter, OutputRectIsTheAreaToRender) {
    const PixelRect area(5, 6, 50, 60);
    // Neither the larger rectangle nor the factor 0.25 may clip or scale the area.
    EXPECT_EQ(TestFilter()->OutputRect(area, PixelRect(0, 0, 100, 100), 0.25, Defaults()), area);
}

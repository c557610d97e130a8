// The preferences reader: defaults, stored spellings and groups, the store it addresses, and
// that no other source opens the settings store.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "system/Preferences.h"

namespace fs = std::filesystem;

namespace {

// Checks the preferences reader against a settings store redirected to a temporary folder, then
// scans the source tree for other code that opens the store. Tests plant values through QSettings,
// plain file edits or the reader's own setters, and read them back, mostly through newly made
// Preferences objects. StoredText looks at the file itself, which shows what a getter's default or
// conversion would hide. Every fixture test begins with a cleared store, and values planted
// through QSettings are flushed by closing that object. The source scan runs on the real tree and
// on a planted one that tries out its pattern.
class PreferencesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, so the folder outlives the suite's settings objects and is removed only at
        // program exit. setPath has no effect on QSettings objects that already exist, so it has
        // to run before the first test makes one.
        static QTemporaryDir folder;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        // A key missing from the user's file is looked up in the system scope too; left alone, a
        // machine-wide file could replace the defaults under test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder.path());
    }
    // Each test starts from an empty store, addressed by its literal names.
    void SetUp() override {
        QSettings store(QStringLiteral("Velmora"), QStringLiteral("Emulsor 5"));
        store.clear();
        store.sync();
    }

    // What the file holds at `keyPath`, read from a copy no settings object has cached.
    static std::string StoredText(const QString& keyPath) {
        QTemporaryDir copyFolder;
        const QString copy = copyFolder.filePath(QStringLiteral("copy.conf"));
        // The markers for a missing file and a missing key keep both apart from a key stored with
        // an empty text.
        if (!QFile::copy(Preferences().FileName(), copy)) {
            return "<no file>";
        }
        const QSettings file(copy, QSettings::IniFormat);
        return file.contains(keyPath) ? file.value(keyPath).toString().toStdString() : "<absent>";
    }
};

// One row per key: its path in the store, its default, and a stored value with what the getter
// makes of it.
struct KeyCase {
    const char* keyPath;
    std::function<QVariant(const Preferences&)> get;
    QVariant byDefault;
    QVariant stored;
    QVariant read;
};

// No answer becomes an invalid QVariant, which is not equal to QVariant(false), so the table can
// tell an unanswered question from a refusal.
QVariant Optional(const std::optional<bool>& value) {
    return value ? QVariant(*value) : QVariant();
}

const std::vector<KeyCase>& KeyCases() {
    // In each row the stored value differs from the default, so a getter that misses its key fails
    // the second pass. The FilterDialog/Emulsor rows depend on the filter name passed to the
    // getter, which has to match the subgroup in the key path.
    static const std::vector<KeyCase> cases = {
        {"Favor Speed Factor", [](const Preferences& p) { return p.FavorSpeedFactor(); }, 50, 90,
         90},
        {"JPEG Compression Level", [](const Preferences& p) { return p.JpegCompressionLevel(); },
         80, 35, 35},
        {"Force sRGB Default Color Space", [](const Preferences& p) { return p.ForceSrgb(); },
         false, true, true},
        {"Color Picker Component Id",
         [](const Preferences& p) { return p.ColorPickerComponentId(); }, 2, 4, 4},
        {"ColorHistory/0", [](const Preferences& p) { return p.ColorHistoryEntry(0); }, QString(),
         "RGB: 1 2 3 ", "RGB: 1 2 3 "},
        {"ColorHistory/5", [](const Preferences& p) { return p.ColorHistoryEntry(5); }, QString(),
         "HSB: 10 20 30 ", "HSB: 10 20 30 "},
        {"FilterDialog/AnalyticsEnabled",
         [](const Preferences& p) { return Optional(p.AnalyticsEnabled()); }, QVariant(), false,
         false},
        {"FilterDialog/Output On New Layer",
         [](const Preferences& p) { return p.OutputOnNewLayer(); }, 1, 0, 0},
        {"FilterDialog/ReportCountLimitReached",
         [](const Preferences& p) { return p.ReportCountLimitReached(); }, 0, 4, 4},
        {"FilterDialog/MachineSpecVersion",
         [](const Preferences& p) { return p.MachineSpecVersion(); }, 0, 1, 1},
        {"FilterDialog/LastTimeMachineSpecsSent",
         [](const Preferences& p) {
             const std::optional<QDateTime> when = p.LastTimeMachineSpecsSent();
             return when ? QVariant(*when) : QVariant();
         },
         QVariant(), QDateTime(QDate(2026, 6, 1), QTime(12, 30)),
         QDateTime(QDate(2026, 6, 1), QTime(12, 30))},
        {"FilterDialog/Preview Matte", [](const Preferences& p) { return p.PreviewMatte(); }, 0, 4,
         4},
        {"FilterDialog/Preview Checkerboard Size",
         [](const Preferences& p) { return p.PreviewCheckerboardSize(); }, 8, 12, 12},
        {"FilterDialog/Preview Checkerboard Color 1",
         [](const Preferences& p) { return p.PreviewCheckerboardColor1(); }, "RGB: 204 204 204 ",
         "RGB: 1 2 3 ", "RGB: 1 2 3 "},
        {"FilterDialog/Preview Checkerboard Color 2",
         [](const Preferences& p) { return p.PreviewCheckerboardColor2(); }, "RGB: 255 255 255 ",
         "RGB: 4 5 6 ", "RGB: 4 5 6 "},
        {"FilterDialog/Custom Matte Color",
         [](const Preferences& p) { return p.CustomMatteColor(); }, "RGB: 0 255 255 ",
         "RGB: 7 8 9 ", "RGB: 7 8 9 "},
        {"FilterDialog/Emulsor/Disable Grain",
         [](const Preferences& p) { return p.DisableGrain(QStringLiteral("Emulsor")); }, false,
         true, true},
        {"FilterDialog/Emulsor/Use Progressive Preview",
         [](const Preferences& p) { return p.UseProgressivePreview(QStringLiteral("Emulsor")); },
         true, false, false},
        {"Flickr/Public", [](const Preferences& p) { return p.FlickrOptions().isPublic; }, true,
         false, false},
        {"Flickr/Family", [](const Preferences& p) { return p.FlickrOptions().family; }, false,
         true, true},
        {"Flickr/Friends", [](const Preferences& p) { return p.FlickrOptions().friends; }, false,
         true, true},
        {"Flickr/AddToOurGroup",
         [](const Preferences& p) { return p.FlickrOptions().addToOurGroup; }, true, false, false},
        {"Flickr/AddOurTag", [](const Preferences& p) { return p.FlickrOptions().addOurTag; }, true,
         false, false},
        {"Flickr/tags", [](const Preferences& p) { return p.FlickrOptions().tags; }, QString(),
         "film grain", "film grain"},
        {"Flickr/resizeIndex", [](const Preferences& p) { return p.FlickrOptions().resizeIndex; },
         2, 0, 0},
        {"Flickr/Photoset", [](const Preferences& p) { return p.FlickrOptions().photoset; },
         QString(), "Holiday", "Holiday"},
        {"Flickr/token", [](const Preferences& p) { return p.FlickrToken(); }, QString(),
         "72157-abc", "72157-abc"},
        {"Flickr/username", [](const Preferences& p) { return p.FlickrUserName(); }, QString(),
         "ann", "ann"},
    };
    return cases;
}

TEST_F(PreferencesTest, EveryKeyReadsItsDefaultAndItsStoredValue) {
    for (const KeyCase& c : KeyCases()) {
        EXPECT_EQ(c.get(Preferences()), c.byDefault) << c.keyPath;
    }
    {
        // Planted the way earlier versions and other writers store them.
        QSettings store(QStringLiteral("Velmora"), QStringLiteral("Emulsor 5"));
        // All rows are planted together, and the end of the store object writes them out before
        // the reading pass.
        for (const KeyCase& c : KeyCases()) {
            store.setValue(QLatin1String(c.keyPath), c.stored);
        }
    }
    for (const KeyCase& c : KeyCases()) {
        EXPECT_EQ(c.get(Preferences()), c.read) << c.keyPath;
    }
    // The per-filter keys belong to their filter's subgroup only.
    EXPECT_FALSE(Preferences().DisableGrain(QStringLiteral("Other")));
    // The stored value for Emulsor is false at this point; Other has no entry and falls back to
    // the default true.
    EXPECT_TRUE(Preferences().UseProgressivePreview(QStringLiteral("Other")));
}

TEST_F(PreferencesTest, WrittenValuesReadBackAndLieAtTheirKeyPaths) {
    struct Case {
        std::function<void(Preferences&)> set;
        std::function<QVariant(const Preferences&)> get;
        const char* keyPath;
        QVariant read;
        // The raw text in the file, needed beside the getter's value: Output On New Layer reads 1
        // by default, so a getter's 1 alone would not prove that the setter wrote anything.
        const char* storedText;
    };
    // The cases run in order on one store. The two for Output On New Layer share a key, so the
    // second also proves that a stored 1 is overwritten with 0.
    const Case cases[] = {
        {[](Preferences& p) { p.SetFavorSpeedFactor(72); },
         [](const Preferences& p) { return p.FavorSpeedFactor(); }, "Favor Speed Factor", 72, "72"},
        // An int, not a bool text: the plug-in's parameter and the usage report read the
        // integer, and "true" would read as 0 there.
        {[](Preferences& p) { p.SetOutputOnNewLayer(true); },
         [](const Preferences& p) { return p.OutputOnNewLayer(); },
         "FilterDialog/Output On New Layer", 1, "1"},
        {[](Preferences& p) { p.SetOutputOnNewLayer(false); },
         [](const Preferences& p) { return p.OutputOnNewLayer(); },
         "FilterDialog/Output On New Layer", 0, "0"},
        {[](Preferences& p) { p.SetDisableGrain(QStringLiteral("Emulsor"), true); },
         [](const Preferences& p) { return p.DisableGrain(QStringLiteral("Emulsor")); },
         "FilterDialog/Emulsor/Disable Grain", true, "true"},
        {[](Preferences& p) { p.SetUseProgressivePreview(QStringLiteral("Emulsor"), false); },
         [](const Preferences& p) { return p.UseProgressivePreview(QStringLiteral("Emulsor")); },
         "FilterDialog/Emulsor/Use Progressive Preview", false, "false"},
        // Without a filter name the key sits in the group itself.
        {[](Preferences& p) { p.SetUseProgressivePreview(QString(), false); },
         [](const Preferences& p) { return p.UseProgressivePreview(QString()); },
         "FilterDialog/Use Progressive Preview", false, "false"},
        {[](Preferences& p) { p.SetColorPickerComponentId(5); },
         [](const Preferences& p) { return p.ColorPickerComponentId(); },
         "Color Picker Component Id", 5, "5"},
        {[](Preferences& p) { p.SetColorHistoryEntry(3, QStringLiteral("RGB: 9 8 7 ")); },
         [](const Preferences& p) { return p.ColorHistoryEntry(3); }, "ColorHistory/3",
         QStringLiteral("RGB: 9 8 7 "), "RGB: 9 8 7 "},
    };
    for (const Case& c : cases) {
        {
            // The writer gets no Sync call; its end must bring the value to the file before
            // StoredText copies it.
            Preferences writer;
            c.set(writer);
        }
        EXPECT_EQ(c.get(Preferences()), c.read) << c.keyPath;
        EXPECT_EQ(StoredText(QLatin1String(c.keyPath)), c.storedText) << c.keyPath;
    }
}

// A hand-edited store: only the texts true and false are an answer to the consent question.
TEST_F(PreferencesTest, OnlyAStoredTrueIsConsent) {
    const struct {
        const char* text;
        // Empty means the question counts as unanswered. Upper and lower case are treated alike,
        // while 1, yes and an empty text are no answer rather than a yes or a no.
        std::optional<bool> read;
    } cases[] = {{"true", true},        {"True", true},          {"false", false},
                 {"FALSE", false},      {"maybe", std::nullopt}, {"1", std::nullopt},
                 {"yes", std::nullopt}, {"", std::nullopt}};
    const QString path = Preferences().FileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Texts of one length written within the same millisecond would look unchanged to the
    // settings' cache, which goes by size and time: each edit gets a time of its own.
    auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& c : cases) {
        {
            std::ofstream file(path.toStdString(), std::ios::trunc);
            file << "[FilterDialog]\nAnalyticsEnabled=" << c.text << "\n";
        }
        // Starting an hour back and adding one second for each of the eight cases keeps the times
        // distinct and in the past. The texts false, FALSE and maybe all have five letters, so
        // only the time tells those edits apart.
        written += std::chrono::seconds(1);
        // Set after the stream's block has closed the file, since the flush on closing would stamp
        // the current time over it.
        std::filesystem::last_write_time(path.toStdString(), written);
        EXPECT_EQ(Preferences().AnalyticsEnabled(), c.read) << c.text;
    }
}

TEST_F(PreferencesTest, FlickrOptionsAreStoredWithoutTheTags) {
    {
        Preferences writer;
        FlickrUploadOptions options;
        options.isPublic = false;
        options.family = true;
        options.addOurTag = false;
        // Set only so that the absent key below shows SetFlickrOptions leaving it out.
        options.tags = "never stored";
        options.resizeIndex = 3;
        options.photoset = "Trip";
        writer.SetFlickrOptions(options);
    }
    const FlickrUploadOptions read = Preferences().FlickrOptions();
    EXPECT_FALSE(read.isPublic);
    EXPECT_TRUE(read.family);
    EXPECT_FALSE(read.friends);
    EXPECT_FALSE(read.addOurTag);
    EXPECT_TRUE(read.addToOurGroup);
    EXPECT_EQ(read.resizeIndex, 3);
    EXPECT_EQ(read.photoset, "Trip");
    EXPECT_EQ(StoredText("Flickr/resizeIndex"), "3");
    EXPECT_EQ(StoredText("Flickr/tags"), "<absent>");
}

// The token is a secret: the file that holds it is the user's only, also after later writes,
// and the account goes as a whole.
TEST_F(PreferencesTest, TheFlickrTokenLivesInAFileOnlyTheUserCanRead) {
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    {
        // An earlier file readable by everyone.
        Preferences writer;
        writer.SetFavorSpeedFactor(60);
        // The file must exist on disk before its permissions can be widened.
        writer.Sync();
        ASSERT_TRUE(QFile::setPermissions(writer.FileName(), QFile::ReadOwner | QFile::WriteOwner |
                                                                 QFile::ReadGroup |
                                                                 QFile::ReadOther));
        EXPECT_TRUE(writer.SetFlickrAccount("ann", "72157-token"));
        // Looked at while the writer is still open and with no Sync in between, so
        // SetFlickrAccount itself must have narrowed the permissions by the time it returns.
        EXPECT_EQ(QFile::permissions(writer.FileName()) & others, QFile::Permissions());
    }
    {
        Preferences writer;
        // This write changes neither token nor name, yet it goes to the file holding them, so the
        // narrow permissions must survive it and so must both values.
        writer.SetFlickrOptions(FlickrUploadOptions());
        writer.Sync();
        EXPECT_EQ(QFile::permissions(writer.FileName()) & others, QFile::Permissions());
    }
    EXPECT_EQ(Preferences().FlickrToken(), "72157-token");
    EXPECT_EQ(Preferences().FlickrUserName(), "ann");
    EXPECT_EQ(Preferences().FavorSpeedFactor(), 60);
    {
        Preferences writer;
        writer.RemoveFlickrAccount();
    }
    // Both keys must be gone, not just emptied, which only the file's text can show.
    EXPECT_EQ(StoredText("Flickr/token"), "<absent>");
    EXPECT_EQ(StoredText("Flickr/username"), "<absent>");
}

TEST_F(PreferencesTest, AFirstTokenIsNeverInAFileOthersCanRead) {
    // With no file left, SetFlickrAccount has to create it, so there are no earlier permissions to
    // narrow.
    QFile::remove(Preferences().FileName());
    Preferences writer;
    EXPECT_TRUE(writer.SetFlickrAccount("bob", "t"));
    EXPECT_EQ(QFile::permissions(writer.FileName()) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(PreferencesTest, TheReportCountIsRemovedFromTheStore) {
    {
        QSettings store(QStringLiteral("Velmora"), QStringLiteral("Emulsor 5"));
        store.setValue(QStringLiteral("FilterDialog/ReportCountLimitReached"), 3);
    }
    Preferences preferences;
    EXPECT_EQ(preferences.ReportCountLimitReached(), 3);
    preferences.RemoveReportCountLimitReached();
    // This object stays open to the end of the test, so the removal is synced before the file is
    // copied.
    preferences.Sync();
    EXPECT_EQ(Preferences().ReportCountLimitReached(), 0);
    EXPECT_EQ(StoredText(QStringLiteral("FilterDialog/ReportCountLimitReached")), "<absent>");
}

// The application object names the store; tools and tests have none. Both see one file.
TEST_F(PreferencesTest, OneStoreWithAndWithoutTheApplicationsNames) {
    // If an earlier test had left the names set, the path taken next would not show the case
    // without them.
    ASSERT_TRUE(QCoreApplication::organizationName().isEmpty());
    const QString withoutNames = Preferences().FileName();
    EXPECT_TRUE(withoutNames.endsWith(QStringLiteral("/Velmora/Emulsor 5.conf")))
        << withoutNames.toStdString();

    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Emulsor 5"));
    {
        // Without arguments QSettings takes its names from the application object, so it has to be
        // made after the two setters.
        const QSettings applicationForm;
        EXPECT_EQ(applicationForm.fileName(), withoutNames);
        EXPECT_EQ(Preferences().FileName(), withoutNames);
        Preferences().SetFavorSpeedFactor(12);
        // This object was open before the write; QSettings objects on one file share their data
        // within a process, so it sees 12 without a sync.
        EXPECT_EQ(applicationForm.value(QStringLiteral("Favor Speed Factor")).toInt(), 12);
    }
    // Put back to empty so that tests run later in this process start without names, as the check
    // at the top requires.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
}

// Sources that open the settings store themselves: a QSettings object, temporary or allocation.
std::vector<std::string> SettingsConstructions(const fs::path& root) {
    // Three forms match: a named object, as in QSettings s(a, b); a direct construction, as in
    // QSettings() or new QSettings(path); and a template call, as in make_unique<QSettings>().
    // References, pointers, QSettings::setPath and the include line do not match, because what
    // follows the class name there fits none of the three.
    static const std::regex construction(
        R"re(\bQSettings\s+[A-Za-z_]\w*\s*[;({=]|\bQSettings\s*[({]|<\s*QSettings\s*>\s*\()re");
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        const std::string relative = fs::relative(path, root).generic_string();
        if (it->is_directory()) {
            const std::string name = path.filename().string();
            // Only the top-level tests folder is left out, by its relative path; build and hidden
            // folders are left out at any depth, as is a folder with a CMakeCache.txt whatever its
            // name. The walk skips their contents and goes on with the next entry.
            if (relative == "tests" || name.rfind("build", 0) == 0 || name.rfind('.', 0) == 0 ||
                fs::exists(path / "CMakeCache.txt")) {
                it.disable_recursion_pending();
            }
            continue;
        }
        const std::string ext = path.extension().string();
        // The reader is exempt by its exact path, so a Preferences.cpp in another folder is still
        // searched.
        if ((ext != ".cpp" && ext != ".h") || relative == "system/Preferences.h" ||
            relative == "system/Preferences.cpp") {
            continue;
        }
        std::ifstream in(path);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // With no // in the line, find gives npos and substr keeps the whole line; the report
            // below still quotes the full line.
            const std::string code = line.substr(0, line.find("//"));
            if (std::regex_search(code, construction)) {
                found.push_back(relative + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    return found;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // scan reads it.
    std::ofstream(path) << text;
}

TEST(PreferencesOwner, OnlyTheReaderOpensTheSettingsStore) {
    const std::vector<std::string> found = SettingsConstructions(EMULSOR_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << Lines(found);
}

TEST(PreferencesOwner, APlantedConstructionIsFound) {
    const fs::path root = fs::temp_directory_path() / "emulsor-preferences-owner-test";
    // Leftovers of a run that stopped early would be scanned too and could change the count.
    fs::remove_all(root);
    // The first four files must give nothing: the reader itself, a file under tests, one under a
    // build folder, and mentions that open no store.
    Write(root / "system/Preferences.cpp", "QSettings settings(a, b);\n");
    Write(root / "tests/app/Plant.cpp", "QSettings settings;\n");
    Write(root / "build/app/moc.cpp", "QSettings settings;\n");
    Write(root / "app/Fine.cpp",
          "void F(QSettings& s, QSettings* p);\n// QSettings settings;\n"
          "QSettings::setPath(a, b, c);\n#include <QSettings>\n");
    EXPECT_TRUE(SettingsConstructions(root).empty()) << Lines(SettingsConstructions(root));

    // Each of these five files adds one construction the pattern has to catch, so the expected
    // count is 5 with the first four still giving none.
    Write(root / "render/A.cpp", "    const QSettings settings;\n");
    Write(root / "film/B.cpp", "  QSettings s(CompanyName(), ProductNameWithVersion());\n");
    Write(root / "app/C.cpp", "auto v = QSettings().value(k);\n");
    Write(root / "app/D.h", "auto p = new QSettings(path, QSettings::IniFormat);\n");
    Write(root / "app/E.cpp", "auto p = std::make_unique<QSettings>();\n");
    EXPECT_EQ(SettingsConstructions(root).size(), 5u) << Lines(SettingsConstructions(root));
    fs::remove_all(root);
}

}  // namespace

// The catalogue built by scanning: key order and flags on small trees, the
// real staged factory catalogue with a temporary user tree, attaching the
// browser scene, favourites and loading.

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <algorithm>

#include "PresetTestSupport.h"
#include "content/FactoryTables.h"
#include "model/ParameterKeys.h"
#include "presets/SettingsManager.h"
#include "presets/VerifyManifestThread.h"

namespace {

// Builds catalogues over temporary factory and user trees and checks what comes out as keys,
// entries, scene items and files on disk. The files are put in place before a SettingsManager is
// constructed, because its constructor does the scan and a file added later stays unknown until a
// rescan. A key starts with ">" for the factory tree or "<" for the user tree, followed by the
// path below that tree's root. Attaching a RecordingScene passes the entries on to it and writes
// the manifest; loading and favourites then act on keys and show their effect in the scene, the
// current parameters or Fav.dat.
TEST(CatalogueScan, KeysFollowFoldersDepthFirstInPlainOrder) {
    PresetTrees trees;
    const QString f = trees.Factory();
    const QString u = trees.User();
    // The names are written out of order and separate plain code order from other sortings: "."
    // comes before "A", "D" before "a", so a sort that ignores case would wrongly put a.f1s next
    // to A.f1s. They also check that a dot file and an upper-case suffix are picked up.
    for (const char* name : {"b.f1s", "A.f1s", "a.f1s", "Z/c.f1s", "D.F1S", ".dot.f1s"}) {
        WriteSetting(f + "/" + name, QString::fromUtf8(name), "Cat");
    }
    WriteBytes(f + "/broken.f1s", "<setting");  // no readable header
    WriteSetting(u + "/x.f1s", "x", "Mine");
    WriteSetting(u + "/Recently Used/r.f1s", "r", "Recently Used");
    WriteSetting(u + "/Recently Used/sub/s.f1s", "s", "Mine");
    WriteSetting(u + "/My Recently Used/m.f1s", "m", "Mine");
    WriteSetting(u + "/Other/x.f1s", "x", "Mine");  // same texts, another key

    SettingsManager catalogue;
    // The files of a folder come before those of its sub-folders, so ">/Z/c.f1s" follows ">/b.f1s"
    // although "Z" sorts before "b". The factory tree comes first although "<" sorts before ">",
    // so the list as a whole is not in string order and must not be searched as if it were.
    EXPECT_EQ(catalogue.Keys(),
              QStringList({">/.dot.f1s", ">/A.f1s", ">/D.F1S", ">/a.f1s", ">/b.f1s", ">/broken.f1s",
                           ">/Z/c.f1s", "</x.f1s", "</My Recently Used/m.f1s", "</Other/x.f1s",
                           "</Recently Used/r.f1s", "</Recently Used/sub/s.f1s"}));
    // A file with an unreadable header keeps its key but gets no entry, so code that walks Keys()
    // has to expect keys that Entries() does not hold.
    EXPECT_FALSE(catalogue.Entries().contains(">/broken.f1s"));

    struct Flags {
        const char* key;
        bool user, recent;
    };
    // The folder decides the flags, not the category text: m.f1s says "Mine" but lies directly in
    // "My Recently Used", so it is recent. A recent preset is not a user preset although it lies
    // in the user tree, and a sub-folder of the recent folder holds ordinary user presets again.
    for (const Flags& c : {Flags{">/A.f1s", false, false}, Flags{"</x.f1s", true, false},
                           Flags{"</Recently Used/r.f1s", false, true},
                           Flags{"</My Recently Used/m.f1s", false, true},
                           Flags{"</Recently Used/sub/s.f1s", true, false}}) {
        const auto entry = catalogue.Entries().value(QString::fromUtf8(c.key));
        ASSERT_TRUE(entry) << c.key;
        EXPECT_EQ(entry->user, c.user) << c.key;
        EXPECT_EQ(entry->recent, c.recent) << c.key;
        EXPECT_FALSE(entry->favorite);
    }
    // The full path is the key with its first character exchanged for the root of that tree.
    EXPECT_EQ(catalogue.FullPathOf(">/Z/c.f1s"), f + "/Z/c.f1s");
    EXPECT_EQ(catalogue.FullPathOf("</Recently Used/r.f1s"), u + "/Recently Used/r.f1s");

    // Attaching shows every entry once, in `keys` order, and writes the
    // pending manifest.
    RecordingScene scene;
    catalogue.AttachScene(&scene);
    QStringList shown = catalogue.Keys();
    // Without an entry there is nothing to show, so the broken file's key is taken out before the
    // orders are compared.
    shown.removeAll(">/broken.f1s");
    EXPECT_EQ(scene.order, shown);
    EXPECT_EQ(scene.alls, 1);
    const auto& item = scene.items.value("</Recently Used/r.f1s");
    EXPECT_EQ(item.data.value("recs"), QVariant(true));
    EXPECT_EQ(item.data.value("SEus"), QVariant(false));
    EXPECT_EQ(item.data.value("seID"), QVariant("</Recently Used/r.f1s"));
    EXPECT_EQ(item.data.value("FiMO"), QVariant(int(Code::m7cf)));
    EXPECT_TRUE(QFile::exists(catalogue.ManifestPath()));
}

// A link back up the user tree, and two links to one folder outside it: the
// scan and the manifest check end, and every real folder is entered once.
TEST(CatalogueScan, LinksToFoldersAreFollowedOnceEach) {
    PresetTrees trees;
    const QString u = trees.User();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    WriteSetting(u + "/Sub/s.f1s", "s", "Mine");
    WriteSetting(elsewhere.path() + "/o.f1s", "o", "Mine");
    // Back leads to the root again, so a scan that kept no record of visited folders would go
    // round through Sub/Back/Sub/Back. Linked and Same reach one outside folder by two routes,
    // which would list o.f1s twice.
    ASSERT_TRUE(QFile::link(u, u + "/Sub/Back"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), u + "/Linked"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), u + "/Sub/Same"));

    SettingsManager catalogue;
    // "Linked" sorts before "Sub", so the outside folder is entered through Linked and o.f1s gets
    // that key. Sub/Same then adds nothing, as the folder has already been visited.
    EXPECT_EQ(catalogue.Keys(), QStringList({"</Linked/o.f1s", "</Sub/s.f1s"}));

    ManifestSnapshot snapshot;
    snapshot.userFolder = u;
    snapshot.keys = {"</Linked/o.f1s", "</Sub/s.f1s"};
    // The check has to follow links by the same rule as the scan. If it reached o.f1s through
    // Sub/Same, it would find a key the snapshot lacks and report a new file on an unchanged tree.
    EXPECT_FALSE(VerifyManifest(snapshot).newUserFiles);
    snapshot.keys.remove("</Sub/s.f1s");
    EXPECT_TRUE(VerifyManifest(snapshot).newUserFiles);
}

TEST(CatalogueScan, UnknownKeysChangeNothing) {
    PresetTrees trees;
    WriteSetting(trees.User() + "/x.f1s", "x", "Mine");
    SettingsManager catalogue;
    RecordingScene scene;
    catalogue.AttachScene(&scene);
    PromptScope scope;
    QSignalSpy loaded(&trees.Context(), &GeneralFilter::newSettingLoaded);
    // Three ways for a key to be unknown: empty, a user file that does not exist, and the right
    // file name under the wrong tree. x.f1s lies in the user tree, so ">/x.f1s" must not fall back
    // to it.
    for (const QString key : {"", "</missing.f1s", ">/x.f1s"}) {
        EXPECT_TRUE(catalogue.FullPathOf(key).isEmpty());
        catalogue.LoadSetting(key, true);
        catalogue.DeleteSetting(key, false, true);
        catalogue.DeleteSetting(key, true, false);
        EXPECT_FALSE(catalogue.Entries().contains(key));
    }
    EXPECT_EQ(catalogue.Entries().size(), 1);
    // The lookup has to fail before the question is put, or the user would be asked about a preset
    // that does not exist.
    EXPECT_TRUE(scope.prompt.asked.empty());
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_TRUE(scene.selections.isEmpty());
}

TEST(CatalogueScan, ImportRescanBeforeTheSceneWaitsForTheAttach) {
    PresetTrees trees;
    WriteSetting(trees.User() + "/a.f1s", "a", "Mine");
    SettingsManager catalogue;
    // Written after the constructor has scanned, so nothing but the rescan can bring b.f1s into
    // the catalogue.
    WriteSetting(trees.User() + "/b.f1s", "b", "Mine");
    catalogue.scanForImportedSettings();
    EXPECT_FALSE(catalogue.Entries().contains("</b.f1s"));
    RecordingScene scene;
    catalogue.AttachScene(&scene);
    // The new file is still absent directly after the attach and appears while WaitUntil runs.
    // Callers must not count on imported presets being there as soon as AttachScene returns.
    EXPECT_FALSE(scene.items.contains("</b.f1s"));
    EXPECT_TRUE(WaitUntil([&scene] { return scene.items.contains("</b.f1s"); }));
    EXPECT_TRUE(ReadBytes(catalogue.ManifestPath()).contains("path=\"/b.f1s\""));
}

// The factory catalogue the build staged, with a temporary user tree.
TEST(StagedCatalogue, EveryMainPresetIsCatalogued) {
    FactoryTables tables;
    QString error;
    ASSERT_TRUE(LoadFactoryTables(EMULSOR_SOURCE_DIR "/content", tables, error))
        << error.toStdString();
    PresetTrees trees(true);
    // An upper-case suffix counts; "My Recently Used" is recent, its
    // sub-folder is not.
    const QString any =
        trees.Factory() + "/" +
        MainPresetFileName(tables.mainPresets.first().category, tables.mainPresets.first().name);
    QDir().mkpath(trees.User() + "/My Recently Used/Deeper");
    ASSERT_TRUE(QFile::copy(any, trees.User() + "/Copy.F1S"));
    ASSERT_TRUE(QFile::copy(any, trees.User() + "/My Recently Used/r.f1s"));
    ASSERT_TRUE(QFile::copy(any, trees.User() + "/My Recently Used/Deeper/d.f1s"));
    // Favourites are read when the catalogue is constructed, so the file has to exist before that.
    WriteBytes(trees.User() + "/Fav.dat", ">/" +
                                              MainPresetFileName(tables.mainPresets.last().category,
                                                                 tables.mainPresets.last().name)
                                                  .toUtf8() +
                                              "\n");

    SettingsManager catalogue;
    for (const MainPreset& preset : tables.mainPresets) {
        const QString key = ">/" + MainPresetFileName(preset.category, preset.name);
        const auto entry = catalogue.Entries().value(key);
        ASSERT_TRUE(entry) << key.toStdString();
        EXPECT_EQ(entry->category, preset.category);
        EXPECT_EQ(entry->name, preset.name);
        EXPECT_EQ(entry->filterMode, preset.mode) << key.toStdString();
        EXPECT_FALSE(entry->user || entry->recent);
        // This compares addresses, not contents: the loop variable refers to the element inside
        // the table, so the expected value is true for the last preset alone. Looping by value
        // would make it false throughout.
        EXPECT_EQ(entry->favorite, &preset == &tables.mainPresets.last()) << key.toStdString();
    }
    const MainPreset& first = tables.mainPresets.first();
    EXPECT_TRUE(catalogue.Entries().value("</Copy.F1S")->user);
    EXPECT_TRUE(catalogue.Entries().value("</My Recently Used/r.f1s")->recent);
    EXPECT_FALSE(catalogue.Entries().value("</My Recently Used/Deeper/d.f1s")->recent);

    // Copies with the same texts: a user preset is found only with the user
    // flag; without it the recently used copy's "<" key sorts before the
    // factory one's.
    EXPECT_EQ(catalogue.FindSettingPath(first.category, first.name, true), QString("</Copy.F1S"));
    EXPECT_EQ(catalogue.FindSettingPath(first.category, first.name, false),
              QString("</My Recently Used/r.f1s"));
    QFile::remove(trees.User() + "/My Recently Used/r.f1s");
    QFile::remove(trees.User() + "/Copy.F1S");
    QFile::remove(trees.User() + "/My Recently Used/Deeper/d.f1s");
    // The first catalogue still holds entries for the files just removed, so a second one is
    // constructed to see the tree without them.
    SettingsManager factoryOnly;
    EXPECT_EQ(factoryOnly.FindSettingPath(first.category, first.name, false),
              ">/" + MainPresetFileName(first.category, first.name));
    EXPECT_TRUE(factoryOnly.FindSettingPath(first.category, first.name, true).isEmpty());

    // The factory keys in plain UTF-16 order: upper case before lower case,
    // whatever QDir's own sorting does.
    QStringList factory;
    for (const QString& key : catalogue.Keys()) {
        // A key with a single slash names a file directly in the factory root. Files in
        // sub-folders are left out because they follow the root's files, which would break the
        // comparison with a plain sort.
        if (key.startsWith('>') && key.count('/') == 1) {
            factory.append(key);
        }
    }
    QStringList sorted = factory;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(factory, sorted);
    EXPECT_EQ(factory.size(), tables.mainPresets.size());
}

// Under a Japanese interface the catalogue lists the factory presets with their Japanese
// categories and descriptions, which the browser shows as tool tips and the properties dialog
// starts from.
TEST(StagedCatalogue, UnderJapaneseEntriesCarryTheJapaneseTexts) {
    FactoryTables tables;
    QString error;
    ASSERT_TRUE(LoadFactoryTables(EMULSOR_SOURCE_DIR "/content", tables, error))
        << error.toStdString();
    PresetTrees trees(true);
    const QLocale before;
    // The entries take their texts while the constructor runs, so the Japanese default is needed
    // just around it. It is put back before the assertions, since a failing ASSERT leaves the test
    // early and would otherwise pass the locale on to later tests.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    SettingsManager catalogue;
    QLocale::setDefault(before);
    for (const MainPreset& preset : tables.mainPresets) {
        // The key is built from the untranslated category and name. It names the file, so it stays
        // the same in every language while the entry's texts change.
        const QString key = ">/" + MainPresetFileName(preset.category, preset.name);
        const auto entry = catalogue.Entries().value(key);
        ASSERT_TRUE(entry) << key.toStdString();
        EXPECT_EQ(entry->category, preset.japaneseCategory) << key.toStdString();
        EXPECT_EQ(entry->tooltip, preset.japaneseDescription) << key.toStdString();
    }
}

TEST(Favorites, StoredInKeyOrderAndCleanedOnRead) {
    PresetTrees trees;
    WriteSetting(trees.Factory() + "/f.f1s", "f", "Cat");
    WriteSetting(trees.User() + "/u.f1s", "u", "Mine");
    const QString fav = trees.User() + "/Fav.dat";
    {
        SettingsManager catalogue;
        RecordingScene scene;
        catalogue.AttachScene(&scene);
        catalogue.ToggleFavorite(">/f.f1s");
        catalogue.ToggleFavorite("</u.f1s");
        // The factory preset was marked first but is written second, because "<" sorts before ">".
        // The file follows key order, not the order of marking.
        EXPECT_EQ(ReadBytes(fav), QByteArray("</u.f1s\n>/f.f1s\n"));
        EXPECT_EQ(scene.items.value(">/f.f1s").data.value("favs"), QVariant(true));
        catalogue.ToggleFavorite("</u.f1s");
        catalogue.ToggleFavorite("</u.f1s");
        EXPECT_EQ(ReadBytes(fav), QByteArray("</u.f1s\n>/f.f1s\n"));
    }
    struct Case {
        const char* file;
        const char* after;  // null: left as it was
    };
    // The first two files are read as they stand and not rewritten, in spite of the byte order
    // mark, the CRLF line ends, the reversed order and the missing last line end. The third names
    // a preset that is gone, so it is written again without that key and the blank line, in key
    // order.
    for (const Case& c :
         {Case{"\xEF\xBB\xBF</u.f1s\r\n>/f.f1s\r\n", nullptr}, Case{">/f.f1s\n</u.f1s", nullptr},
          Case{">/gone.f1s\n</u.f1s\n\n>/f.f1s\n", "</u.f1s\n>/f.f1s\n"}}) {
        WriteBytes(fav, c.file);
        SettingsManager catalogue;
        EXPECT_TRUE(catalogue.Entries().value("</u.f1s")->favorite) << c.file;
        EXPECT_TRUE(catalogue.Entries().value(">/f.f1s")->favorite) << c.file;
        EXPECT_EQ(ReadBytes(fav), QByteArray(c.after ? c.after : c.file));
    }
}

TEST(Loading, MarksUserSettingsAndSkipsUnreadableFiles) {
    PresetTrees trees;
    WriteSetting(trees.Factory() + "/f.f1s", "f", "Cat", "", 10);
    WriteSetting(trees.User() + "/u.f1s", "u", "Mine", "", 20);
    WriteSetting(trees.User() + "/Recently Used/r.f1s", "r", "Recently Used", "", 30);
    SettingsManager catalogue;
    RecordingScene scene;
    catalogue.AttachScene(&scene);
    QSignalSpy loaded(&trees.Context(), &GeneralFilter::newSettingLoaded);

    struct Case {
        const char* key;
        bool user;
        int density;
    };
    for (const Case& c : {Case{"</u.f1s", true, 20}, Case{">/f.f1s", false, 10},
                          Case{"</Recently Used/r.f1s", false, 30}}) {
        // The flag is first set to the opposite of the expected value, so the check below passes
        // only if loading really writes it. The densities 10, 20 and 30 tell which file was read.
        trees.Context().CurrentParameters().insert(Key::SEus, !c.user);
        catalogue.LoadSetting(c.key, true);
        EXPECT_EQ(trees.Context().CurrentParameters().value(Key::SEus), QVariant(c.user)) << c.key;
        EXPECT_EQ(trees.Context().CurrentParameters().value(Key::CFfd).toInt(), c.density);
        EXPECT_EQ(scene.selected, QString::fromUtf8(c.key));
    }
    EXPECT_EQ(loaded.count(), 3);

    // A file deleted behind the catalogue's back changes nothing.
    QFile::remove(trees.User() + "/u.f1s");
    // The entry is still in the catalogue, so the failure shows up when the file is read. By then
    // nothing may have changed: no signal goes out and the selection stays on the preset loaded
    // before.
    catalogue.LoadSetting("</u.f1s", true);
    EXPECT_EQ(loaded.count(), 3);
    EXPECT_EQ(scene.selected, QString("</Recently Used/r.f1s"));

    // Parameters over a caller's set keep what the file lacks.
    ParameterSet set = EmptySettingsRecord();
    // The preset file brings a CFfd of 10, which lands in the set. The 77 survives because the
    // loader inserts into the caller's set and does not clear it first.
    set.insert(Key::CFsa, 77);
    catalogue.LoadSettingParameters(">/f.f1s", set);
    EXPECT_EQ(set.value(Key::CFfd).toInt(), 10);
    EXPECT_EQ(set.value(Key::CFsa).toInt(), 77);
}

}  // namespace

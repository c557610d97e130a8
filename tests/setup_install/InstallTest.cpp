// Installs of the real payload (our deliverables, the factory content, the bill of materials)
// into private roots, in this process, and runs of what was installed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/KeyStore.h"
#include "setup/InstallLogs.h"
#include "setup/InstallSteps.h"
#include "setup/SetupHelpers.h"
#include "setup/ZipPayload.h"
#include "setup_install/InstallRoot.h"
#include "tools/SampleFiles.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using platform::KeyRoot;
using platform::KeyView;

// An absent value comes back as "<missing>", which keeps it apart from a value that exists but is
// empty and makes a failed comparison readable.
std::string MachineValue(const std::string& key, const std::string& name,
                         KeyView view = KeyView::kNative) {
    return platform::ReadKeyValue(KeyRoot::kMachine, key, name, view).value_or("<missing>");
}

std::string UserValue(const std::string& key, const std::string& name) {
    return platform::ReadKeyValue(KeyRoot::kUser, key, name).value_or("<missing>");
}

// Each editor that received plug-ins has a subkey here, named by its display name, in the user's
// store and not the machine's.
std::string HostsKey() {
    return "Software\\Velmora\\Emulsor 5\\installation\\hosts";
}

// Walks through one complete install with every host chosen: first the unit count and the events,
// then both logs line by line, then the registry values, and last the contents of the written
// files as outside tools see them.
TEST(Install, FreshInstallWritesTheFilesTheLogsTheKeysAndTheShortcuts) {
    InstallRoot root;
    RecordingSink sink;
    const InstallRun run = root.Install(&sink);
    const auto hosts = run.model->GetHosts();
    // InstallRoot writes the editor twice, so this also proves the merging. The order matters
    // below: index 0 is the editor, 1 the lighter edition and 2 the photo manager.
    ASSERT_EQ(hosts.size(), 3u) << "the editor listed once, the lighter edition, the photo manager";
    EXPECT_TRUE(hosts[0]->Is64Bit());
    EXPECT_EQ(hosts[0]->GetPath(HostPathKind::PluginFolder), root.EditorPlugins());
    const InstallContext& context = *run.context;
    // Taken from the payload itself, so the expectations follow its contents. The lower bound
    // keeps a nearly empty archive from making the checks over the settings pass with nothing to
    // look at.
    const int settings = CountArchiveEntries(kSettingsArchive);
    ASSERT_GT(settings, 700);
    // Four units for each of the three hosts, one for each settings entry and a fixed 80: with 701
    // entries that is 12 + 701 + 80 = 793.
    EXPECT_EQ(context.progressTotal, 4 * 3 + settings + 80);

    // Events: the step text first, no failure, one "done" at the end; two per archive entry.
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.front(), kEventStepText);
    EXPECT_EQ(sink.events.back(), kEventRunDone);
    EXPECT_EQ(sink.Count(kEventRunDone), 1);
    EXPECT_EQ(sink.Count(kEventFailed), 0);
    // The two events come in pairs, so a difference would mean that an entry was begun and never
    // reported as handled.
    EXPECT_EQ(sink.Count(kEventEntryStarting), sink.Count(kEventEntryHandled));
    EXPECT_GE(sink.Count(kEventHostDone), 3);

    // files.log: every written file in the order written, UTF-8, CR LF; the runtime check's
    // private temporary (gone now), then translations, application, factory settings,
    // uninstaller, both editors' plug-ins, the preset and the two shortcuts.
    const std::string log = root.Programs() + "/files.log";
    ASSERT_TRUE(LogLinesEndWithCrLf(log));
    const std::vector<std::string> lines = ReadLogLines(log);
    // One term for each group named above, in that order, which makes 12 lines besides the
    // settings. The exact size is asserted because the indexing below depends on it.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + 2 + 1 + settings + 1 + 4 + 1 + 2));
    // The pattern accepts any single folder name after the prefix, and "[^/]+" keeps the match
    // from spanning further levels. TMPDIR points into the private root, which is why the path
    // starts there.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(root.Path("tmp") + "/emulsor-runtime-[^/]+/emulsor-runtime-check")))
        << lines[0];
    EXPECT_FALSE(Exists(fs::path(lines[0]).parent_path()));
    const std::vector<std::string> head = {root.ProductData() + "/Emulsor 5_ja.qm",
                                           root.ProductData() + "/qt_ja.qm",
                                           root.Programs() + "/emulsor"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 4), head);
    // The settings fill the indices from 4 to 4 + settings - 1. Only their folder and their
    // existence are checked, not the order among them.
    for (int i = 0; i < settings; ++i) {
        const std::string& line = lines[4 + i];
        ASSERT_EQ(line.rfind(root.ProductData() + "/", 0), 0u) << line;
        EXPECT_TRUE(fs::is_regular_file(line)) << line;
    }
    const std::string editor = InstallRoot::ProductFolderIn(root.EditorPlugins());
    const std::string elements = InstallRoot::ProductFolderIn(root.ElementsPlugins());
    // The last eight lines. The lighter edition's folder is not plain ASCII, so matching its two
    // lines also proves that the log holds UTF-8 paths. The photo manager contributes a preset and
    // no plug-ins.
    const std::vector<std::string> tail = {root.Programs() + "/emulsor-uninstall",
                                           editor + "/hostfilter.so",
                                           editor + "/layerplug.so",
                                           elements + "/hostfilter.so",
                                           elements + "/layerplug.so",
                                           root.Presets() + "/Emulsor 5.lrtemplate",
                                           root.Desktop() + "/Emulsor 5.desktop",
                                           root.Menu() + "/Velmora Software/Emulsor 5.desktop"};
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()),
              tail);
    // The runtime check is the one logged file that is already gone; every other line must name a
    // file that is still there.
    for (const std::string& path : lines) {
        if (path != lines[0]) {
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
        }
    }
    // Not logged: the settings viewer, the client id file, the logs themselves.
    const std::string id = root.Data() + "/Velmora/entityresolver.guid";
    for (const std::string& kept :
         {root.Programs() + "/Quillary/quillary", id, log, root.Programs() + "/directories.log"}) {
        // Both checks are needed: a file that was never written would be absent from the log too.
        EXPECT_TRUE(Exists(kept)) << kept;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kept), 0) << kept;
    }
    // Only folders the install created are listed, each parent before its child. The plug-in
    // folders themselves were made by InstallRoot beforehand, so they do not appear.
    EXPECT_EQ(ReadLogLines(root.Programs() + "/directories.log"),
              (std::vector<std::string>{root.EditorPlugins() + "/Velmora", editor,
                                        root.ElementsPlugins() + "/Velmora", elements}));
    // The form of a random UUID in lower case: the third group starts with the version digit 4 and
    // the fourth with 8, 9, a or b. The line ends in CR LF, and nothing may follow it.
    EXPECT_TRUE(std::regex_match(
        ReadFileBytes(id), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                      "[0-9a-f]{12}\r\n")))
        << ReadFileBytes(id);

    // The values the other deliverables read, and the records the uninstall reads.
    const std::string application = root.Programs() + "/emulsor";
    EXPECT_EQ(context.applicationPath, application);
    EXPECT_EQ(MachineValue("Software\\Velmora\\Emulsor 5", "ServerPath"), application);
    // Written to both views, so a reader finds the program whichever view it looks in.
    EXPECT_EQ(MachineValue("Software\\Velmora\\Emulsor 5", "ServerPath", KeyView::kWow32),
              application);
    // This value holds the folder, while ServerPath above holds the program file inside it.
    EXPECT_EQ(UserValue("Software\\Velmora\\Emulsor 5\\installation", "StandalonePath64"),
              root.Programs());
    EXPECT_EQ(UserValue(HostsKey() + "\\" + hosts[0]->DisplayName(), "PluginPath"), editor);
    EXPECT_EQ(UserValue(HostsKey() + "\\" + hosts[1]->DisplayName(), "PluginPath"), elements);
    // Two and not three, since the photo manager takes no plug-ins and gets no record here.
    EXPECT_EQ(platform::ListSubkeyNames(KeyRoot::kUser, HostsKey()).size(), 2u);
    EXPECT_EQ(UserValue("Software\\Velmora\\Emulsor 5\\installation\\shortcuts", "desktop"),
              root.Desktop() + "/Emulsor 5.desktop");
    EXPECT_EQ(MachineValue(kViewerKey, "Emulsor 5"), root.Programs() + "/Quillary");
    // Absent because no viewer folder stood there before this install; the photo manager test
    // below covers the case where one did.
    EXPECT_EQ(MachineValue(kViewerKey, "Legacy"), "<missing>");
    EXPECT_EQ(MachineValue("Software\\Classes\\.f1s", ""), "Velmora.SettingDocument.1");
    EXPECT_EQ(
        MachineValue("Software\\Classes\\Velmora.SettingDocument.1\\shell\\open\\command", ""),
        "\"" + root.Programs() + "/Quillary/quillary\"\"%1\"");
    // Program and product name are quoted separately because both contain a blank.
    EXPECT_EQ(MachineValue(kUninstallEntryKey, "UninstallString"),
              "\"" + root.Programs() + "/emulsor-uninstall\" \"Emulsor 5\"");
    EXPECT_EQ(MachineValue(kUninstallEntryKey, "DisplayIcon"), "\"" + application + "\"");

    // The photo manager's preset names the application; the shortcuts and the viewer's entry
    // pass the desktop's own check.
    const std::string preset = ReadFileBytes(root.Presets() + "/Emulsor 5.lrtemplate");
    // Matched byte for byte, including the two blanks before the equals sign.
    EXPECT_NE(preset.find("externalEditorFullPath  = \"" + application + "\""), std::string::npos);
    // Unlike the client id this one is in upper case and in braces; 32 hexadecimal digits and four
    // hyphens make the 36 characters.
    EXPECT_TRUE(std::regex_search(preset, std::regex("id = \"\\{[0-9A-F-]{36}\\}\"")));
    EXPECT_EQ(preset.find('$'), std::string::npos) << "every placeholder filled";
    for (const std::string& entry : {root.Desktop() + "/Emulsor 5.desktop",
                                     root.Menu() + "/Velmora Software/Emulsor 5.desktop",
                                     root.Data() + "/applications/velmora-quillary.desktop"}) {
        // Needs desktop-file-validate on the search path. The output is searched as well as the
        // exit code, and it is printed when a check fails.
        const ProgramRun check = root.Run("desktop-file-validate", {QString::fromStdString(entry)});
        EXPECT_EQ(check.exitCode, 0) << entry << "\n" << check.output;
        EXPECT_EQ(check.output.find("error"), std::string::npos) << check.output;
    }
    // The path has to be quoted because the programs folder contains a blank; %F is where the
    // desktop puts the list of files to open.
    EXPECT_NE(ReadFileBytes(root.Desktop() + "/Emulsor 5.desktop")
                  .find("Exec=\"" + application + "\" %F"),
              std::string::npos);
    EXPECT_NE(ReadFileBytes(root.Data() + "/mime/packages/velmora-setting.xml")
                  .find("<glob pattern=\"*.f1s\"/>"),
              std::string::npos);

    // Our executables carry their version notes.
    for (const std::string& program :
         {application, editor + "/hostfilter.so", editor + "/layerplug.so",
          root.Programs() + "/emulsor-uninstall"}) {
        const ProgramRun notes = root.Run("readelf", {"-n", QString::fromStdString(program)});
        EXPECT_NE(notes.output.find(".note.velmora.version"), std::string::npos) << program;
        EXPECT_NE(notes.output.find("bd 04 ef fe"), std::string::npos) << notes.output;
    }
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    // Zero means success. A failure stops the test here, before the two words, still at their
    // initial 0, are compared.
    ASSERT_EQ(GetFileVersionWords(editor + "/layerplug.so", ms, ls), 0);
    EXPECT_EQ(ms, 327680u);
    EXPECT_EQ(ls, 703u);
}

// Writes each embedded archive to disk and lets zipinfo read it, so the installer's own entry
// count is checked against an independent reader.
TEST(Install, PayloadArchivesAreDeflatedZipFilesThatZipinfoReads) {
    InstallRoot root;
    for (const char* name : {kStandaloneArchive, kPluginArchive, kSettingsArchive, kViewerArchive,
                             kTranslationsArchive, kUninstallArchive, kRuntimeArchive}) {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        ASSERT_EQ(LoadResourceBytes(name, kZipResourceType, &data, &size), 0) << name;
        const std::string file = root.Path(std::string(name) + ".zip");
        // The length is passed because an archive contains zero bytes, at which a plain C string
        // would end.
        WriteFileBytes(file, std::string(reinterpret_cast<const char*>(data), size));
        const ProgramRun test = root.Run("zipinfo", {"-t", QString::fromStdString(file)});
        EXPECT_EQ(test.exitCode, 0) << name << test.output;
        const ProgramRun listing = root.Run("zipinfo", {"-s", QString::fromStdString(file)});
        int entries = 0;
        std::istringstream lines(listing.output);
        for (std::string line; std::getline(lines, line);) {
            // In the short listing a file's line starts with its permissions, so the header, the
            // totals and folder entries are passed over.
            if (line.rfind("-rw", 0) == 0) {
                ++entries;
                // zipinfo names the deflate variants defN, defX and so on, so the common prefix
                // accepts each level but refuses a stored entry.
                EXPECT_NE(line.find(" def"), std::string::npos) << line;
            }
        }
        // Also catches a file that the "-rw" test passed over because of other permissions, since
        // the counts would then differ.
        EXPECT_EQ(entries, CountArchiveEntries(name)) << name;
    }
}

TEST(Install, InstalledProgramRendersAndTheInstalledPluginsFindIt) {
    InstallRoot root;
    RecordingSink sink;
    root.Install(&sink);
    ASSERT_EQ(sink.Count(kEventFailed), 0);
    // The offscreen platform lets Qt programs run on a machine without a display.
    QProcessEnvironment windowless;
    windowless.insert("QT_QPA_PLATFORM", "offscreen");
    windowless.insert("LANG", "C.UTF-8");
    windowless.remove("DISPLAY");

    // The installed program renders the sample with a factory setting from the installed data.
    const std::string photo = root.Path("dune_grass.jpg");
    // A copy, because the program writes its result over the photo it is given; the comparison
    // with the earlier bytes below relies on that.
    fs::copy_file(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg", photo);
    const std::string before = ReadFileBytes(photo);
    const ProgramRun render = root.Run(
        root.Programs() + "/emulsor",
        {"-no-ui", "-s:factory|Color Slide|Prism 100", QString::fromStdString(photo)}, windowless);
    // Asserted first, since the exit code of a program that timed out says nothing.
    ASSERT_TRUE(render.finished);
    EXPECT_EQ(render.exitCode, 0) << render.output;
    EXPECT_NE(ReadFileBytes(photo), before);

    // testhost loads the installed filter plug-in, which starts the installed program through
    // "ServerPath" (nothing beside the plug-in names it).
    const std::string plugins = InstallRoot::ProductFolderIn(root.EditorPlugins());
    QString error;
    ASSERT_TRUE(WriteSampleImage(QString::fromStdString(root.Path("document.tif")),
                                 *MakeSampleScene(96, 64, 1, 0.05), QByteArray(), 300.0, &error))
        << error.toStdString();
    const ProgramRun filter =
        root.Run(EMULSOR_TESTHOST,
                 {"filter", "--plugin", QString::fromStdString(plugins + "/hostfilter.so"),
                  "--document", QString::fromStdString(root.Path("document.tif")), "--out",
                  QString::fromStdString(root.Path("out.tif")), "--silent"},
                 windowless);
    ASSERT_TRUE(filter.finished);
    EXPECT_EQ(filter.exitCode, 0) << filter.output;
    // The exit code alone is not enough: the filter must also have left an output document.
    EXPECT_TRUE(fs::is_regular_file(root.Path("out.tif")));

    // And it loads both installed plug-ins from the folder.
    const ProgramRun automation = root.Run(
        EMULSOR_TESTHOST,
        {"automation", "--plugins", QString::fromStdString(plugins), "--steps",
         "startup,shutdown,unload", "--log", QString::fromStdString(root.Path("play.log"))},
        windowless);
    EXPECT_EQ(automation.exitCode, 0) << automation.output;
    EXPECT_NE(ReadFileBytes(root.Path("play.log")).find("SP Interface/Startup 0"),
              std::string::npos)
        << ReadFileBytes(root.Path("play.log"));
}

// Chooses one host that takes no plug-ins and turns the shortcuts off, then checks mostly what
// must not appear. The run is set up by hand because InstallRoot::Install takes hosts from the
// front of the list and keeps the shortcut defaults.
TEST(Install, OnlyThePhotoManagerAndNoShortcutsWriteThePresetAndNoPluginsOrShortcutValues) {
    InstallRoot root;
    // An earlier installation's shortcut record, and a settings viewer's folder that another
    // installation made without recording it.
    const std::string shortcuts = "Software\\Velmora\\Emulsor 5\\installation\\shortcuts";
    // Planted so that the checks below can tell a record left alone from one that was cleared or
    // rewritten.
    platform::WriteKeyValue(KeyRoot::kUser, shortcuts, "desktop", "/earlier/Emulsor 5.desktop");
    fs::create_directories(root.Programs() + "/Quillary");
    // Created after the root, whose environment decides which hosts are found, and before the
    // context, which uses it until the end.
    InstallModel model;
    const auto hosts = model.GetHosts();
    ASSERT_EQ(hosts.size(), 3u);
    for (const InfoKey choice :
         {InfoKey::DesktopShortcut, InfoKey::StartMenuShortcut, InfoKey::QuickLaunchShortcut}) {
        model.SetInfo(choice, "0");
    }
    InstallContext context(&model);
    context.hosts = {hosts[2]};
    CountInstallUnits(context);
    // One host instead of three, so 4 replaces 12; the settings still count in full because they
    // come with the application.
    EXPECT_EQ(context.progressTotal, 4 + CountArchiveEntries(kSettingsArchive) + 80);
    // Runs without a sink, so the outcome is judged from disk and registry alone.
    PerformInstall(context, nullptr);

    EXPECT_TRUE(Exists(root.Presets() + "/Emulsor 5.lrtemplate"));
    EXPECT_FALSE(Exists(root.EditorPlugins() + "/Velmora"));
    EXPECT_FALSE(Exists(root.ElementsPlugins() + "/Velmora"));
    EXPECT_FALSE(Exists(root.Desktop() + "/Emulsor 5.desktop"));
    // InstallRoot does not create the menu folder, so its absence shows that the install did not
    // touch it.
    EXPECT_FALSE(Exists(root.Menu()));
    // The names are compared as a whole list, so a value added for the menu or quick launch would
    // fail here.
    EXPECT_EQ(platform::ListKeyValueNames(KeyRoot::kUser, shortcuts),
              std::vector<std::string>{"desktop"});
    EXPECT_EQ(UserValue(shortcuts, "desktop"), "/earlier/Emulsor 5.desktop");
    EXPECT_TRUE(platform::ListSubkeyNames(KeyRoot::kUser, HostsKey()).empty());
    // The viewer folder existed without a record, so it is entered as "Legacy" beside this
    // product's own entry. Both name the same folder.
    EXPECT_EQ(MachineValue(kViewerKey, "Legacy"), root.Programs() + "/Quillary");
    EXPECT_EQ(MachineValue(kViewerKey, "Emulsor 5"), root.Programs() + "/Quillary");
    // Nothing was created in a plug-in folder, so directories.log was not written.
    EXPECT_FALSE(Exists(root.Programs() + "/directories.log"));
}

// The added slash counts only paths inside the folder: for "/a/b" the line "/a/b/x" counts, but
// "/a/bc/x" does not.
int CountUnder(const std::vector<std::string>& lines, const std::string& folder) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind(folder + "/", 0) == 0;
    }));
}

TEST(Install, TwoEditorsGetTheFactorySettingsAtMostOnce) {
    const int settings = CountArchiveEntries(kSettingsArchive);
    // Installed with the application, and, when a newer application on disk is kept, with the
    // first editor whose plug-ins were written; never twice.
    for (const bool newerApplicationOnDisk : {false, true}) {
        // A fresh root for each pass, since a log left by the first would be carried into the
        // second.
        InstallRoot root;
        if (newerApplicationOnDisk) {
            // The programs folder is normally made by the install, so it has to be created before
            // a file can be placed in it.
            fs::create_directories(root.Programs());
            fs::copy_file(SETUP_VERSIONED_800, root.Programs() + "/emulsor");
        }
        RecordingSink sink;
        // Two hosts means both editors, which come first in the list; the photo manager is left
        // out.
        root.Install(&sink, 2);
        const std::vector<std::string> lines = ReadLogLines(root.Programs() + "/files.log");
        // Both translations and the factory settings lie in the product's data folder.
        EXPECT_EQ(CountUnder(lines, root.ProductData()), settings + 2) << newerApplicationOnDisk;
        EXPECT_EQ(CountUnder(lines, InstallRoot::ProductFolderIn(root.EditorPlugins())), 2);
        EXPECT_EQ(CountUnder(lines, InstallRoot::ProductFolderIn(root.ElementsPlugins())), 2);
        // A newer application is kept and not written, and with no earlier log to carry it over it
        // is not listed.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), root.Programs() + "/emulsor"),
                  newerApplicationOnDisk ? 0 : 1);
        // The viewer comes with the application, so it is absent when the application on disk is
        // kept.
        EXPECT_EQ(Exists(root.Programs() + "/Quillary/quillary"), !newerApplicationOnDisk);
        EXPECT_EQ(sink.Count(kEventFailed), 0);
    }
}

// Installs twice into one root. Between the runs it swaps one plug-in for a newer file and leaves
// the other alone, so that one run shows both outcomes.
TEST(Install, ReinstallRewritesEqualVersionsKeepsNewerFilesAndTheClientId) {
    InstallRoot root;
    root.Install();
    const std::string id = ReadFileBytes(root.Data() + "/Velmora/entityresolver.guid");
    const std::string plugin = InstallRoot::ProductFolderIn(root.EditorPlugins()) + "/layerplug.so";
    const std::string filter =
        InstallRoot::ProductFolderIn(root.EditorPlugins()) + "/hostfilter.so";
    // A newer filter plug-in on disk (by its version note) than the bill lists.
    fs::remove(filter);
    // copy_file refuses to overwrite by default, which is why the installed plug-in is removed
    // first.
    fs::copy_file(SETUP_VERSIONED_800, filter);
    const std::string newer = ReadFileBytes(filter);
    struct stat before {};
    // Taken before the second run, because the check at the end compares inode numbers: a new one
    // shows that the file was replaced and not just left in place.
    lstat(plugin.c_str(), &before);

    RecordingSink sink;
    root.Install(&sink);
    EXPECT_EQ(sink.Count(kEventFailed), 0);
    EXPECT_EQ(ReadFileBytes(root.Data() + "/Velmora/entityresolver.guid"), id);
    // Compared by content, so even a rewrite under the same name would be noticed.
    EXPECT_EQ(ReadFileBytes(filter), newer);
    struct stat after {};
    lstat(plugin.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "an equal version is written again";
    // The log keeps the first installation's lines of files that are still there, each once:
    // the kept newer file too, so the uninstall removes it.
    const std::vector<std::string> lines = ReadLogLines(root.Programs() + "/files.log");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), plugin), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), filter), 1);
}

}  // namespace
}  // namespace setup

// Removing an installation of the real payload: in this process through the uninstaller's
// entry with a scripted prompt, with hostile records, and as the installed program and through
// the installer's Alt+U on the private X server, answered by real key presses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/KeyStore.h"
#include "setup/InstallModel.h"
#include "setup/InstallSteps.h"
#include "setup/SetupHelpers.h"
#include "setup/UninstallSteps.h"
#include "setup_install/InstallRoot.h"
#include "support/XKeys.h"
#include "uninstall/Uninstaller.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using platform::KeyRoot;
using platform::KeyView;

// Exercises the removal of an installed product at three levels: UninstallerMain called in this
// process, ReleaseQuillary and ReleaseLayvance called directly, and the built programs driven by
// xdotool. The in-process tests prepare an InstallRoot, let a ScriptedPrompt play the user, and
// then compare files, keys and snapshots with what should be left. Where the removal is checked
// path by path, files.log has to be read first, because a completed uninstall deletes the log as
// well. The tests that press real keys need DISPLAY and skip themselves without it.
class ScriptedPrompt : public UserPrompt {
public:
    // Used up from the front, one per Ask. A script of {kYes} therefore accepts the question and
    // leaves the closing message to the default kOk.
    std::deque<int> answers;  // Ok when empty
    std::vector<Request> asked;
    int Ask(const Request& request) override {
        // Recorded before an answer is picked, so the size of `asked` counts the boxes even when
        // the script has run out.
        asked.push_back(request);
        if (answers.empty()) {
            return kOk;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Joins title and text of each request, so that one vector comparison checks wording, order
    // and number of the boxes together.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Request& request : asked) {
            texts.push_back(request.title.toStdString() + " | " + request.text.toStdString());
        }
        return texts;
    }
};

// Passed as the rights check of UninstallerMain, so that a run gets as far as its question
// whatever account the tests run under.
bool Rights() {
    return true;
}

std::string MachineValue(const std::string& key, const std::string& name,
                         KeyView view = KeyView::kNative) {
    // The marker keeps an absent value apart from one that is present but empty, which a plain
    // empty default would merge.
    return platform::ReadKeyValue(KeyRoot::kMachine, key, name, view).value_or("<missing>");
}

std::string UserValue(const std::string& key, const std::string& name) {
    return platform::ReadKeyValue(KeyRoot::kUser, key, name).value_or("<missing>");
}

TEST(Uninstall, RemovesExactlyWhatWasLoggedAndKeepsTheRootsAndTheRecords) {
    InstallRoot root;
    root.Install();
    const std::string log = root.Programs() + "/files.log";
    // Taken before any removal: the log itself is gone afterwards, and the list is needed then to
    // look for each path.
    const std::vector<std::string> logged = ReadLogLines(log);
    // Without this floor an empty or short log would let the loop over `logged` pass while
    // checking next to nothing.
    ASSERT_GT(logged.size(), 700u);
    // Files of the user's and of another program among ours stay.
    const std::string mine = root.ProductData() + "/Emulsor/My Own.f1s";
    // Neither of these two files is in the log that was just read. They show that removal goes by
    // logged file and leaves a folder standing while something else is in it.
    const std::string foreign =
        InstallRoot::ProductFolderIn(root.EditorPlugins()) + "/other-program.so";
    WriteFileBytes(mine, "mine");
    WriteFileBytes(foreign, "theirs");

    // No: nothing changes.
    const std::string untouched = root.Snapshot();
    ScriptedPrompt declined;
    declined.answers = {UserPrompt::kNo};
    // Declining also returns 0, so the exit code can't tell a refusal from a removal. The texts
    // and the snapshot have to do that.
    EXPECT_EQ(UninstallerMain({"Emulsor 5"}, declined, Rights, log), 0);
    // A single entry also proves that no completion message follows a No.
    EXPECT_EQ(declined.Texts(), std::vector<std::string>{
                                    "Uninstall | Are you sure you want to uninstall Emulsor 5?"});
    EXPECT_EQ(SnapshotChanges(untouched, root.Snapshot()), "");

    ScriptedPrompt accepted;
    accepted.answers = {UserPrompt::kYes};
    EXPECT_EQ(UninstallerMain({"Emulsor 5"}, accepted, Rights, log), 0);
    EXPECT_EQ(accepted.Texts(),
              (std::vector<std::string>{"Uninstall | Are you sure you want to uninstall Emulsor 5?",
                                        "Uninstall | Uninstall Complete"}));
    for (const std::string& path : logged) {
        EXPECT_FALSE(Exists(path)) << path;
    }
    // Checked on its own, so the expectation holds whether or not the log lists itself.
    EXPECT_FALSE(Exists(log));
    // The folders the install made went with their files; the roots stay, and so do the
    // records and files an uninstall leaves in place.
    for (const std::string& gone :
         {root.ElementsPlugins() + "/Velmora", root.Menu() + "/Velmora Software",
          root.Programs() + "/Quillary", root.ProductData() + "/Textures"}) {
        EXPECT_FALSE(Exists(gone)) << gone;
    }
    // directories.log stays although files.log beside it goes, and the MIME and desktop entries
    // stay although the program they belong to is removed.
    for (const std::string& kept :
         {root.Programs(), root.Data(), root.EditorPlugins(), root.ElementsPlugins(),
          root.Presets(), root.Desktop(), root.Menu(), root.Programs() + "/directories.log",
          root.Data() + "/Velmora/entityresolver.guid", mine, foreign,
          root.Data() + "/mime/packages/velmora-setting.xml",
          root.Data() + "/applications/velmora-quillary.desktop"}) {
        EXPECT_TRUE(Exists(kept)) << kept;
    }
    const std::string product = "Software\\Velmora\\Emulsor 5";
    // The product key outlives the uninstall: its values still name the program and folders as
    // they were installed. A change that clears this key breaks the expectations here.
    EXPECT_EQ(MachineValue(product, "ServerPath"), root.Programs() + "/emulsor");
    // The same value is read through the 32-bit view, since a cleanup that touched one view alone
    // would go unnoticed in the other.
    EXPECT_EQ(MachineValue(product, "ServerPath", KeyView::kWow32), root.Programs() + "/emulsor");
    EXPECT_EQ(UserValue(product + "\\installation", "StandalonePath64"), root.Programs());
    EXPECT_EQ(UserValue(product + "\\installation\\shortcuts", "desktop"),
              root.Desktop() + "/Emulsor 5.desktop");
    EXPECT_EQ(MachineValue("Software\\Classes\\.f1s", ""), "Velmora.SettingDocument.1");
    // These are the records that do go. The hosts and viewer keys are checked by listing them, so
    // a leftover under an unexpected name is caught too.
    EXPECT_TRUE(
        platform::ListSubkeyNames(KeyRoot::kUser, product + "\\installation\\hosts").empty());
    EXPECT_TRUE(platform::ListKeyValueNames(KeyRoot::kMachine, kViewerKey).empty());
    EXPECT_EQ(MachineValue(kUninstallEntryKey, "UninstallString"), "<missing>");

    // A second run finds nothing left to remove and still completes.
    const std::string once = root.Snapshot();
    ScriptedPrompt again;
    again.answers = {UserPrompt::kYes};
    // The log no longer exists at this point, so this run also covers a missing files.log. It
    // still asks, reports completion and returns 0.
    EXPECT_EQ(UninstallerMain({"Emulsor 5"}, again, Rights, log), 0);
    EXPECT_EQ(again.asked.size(), 2u);
    EXPECT_EQ(SnapshotChanges(once, root.Snapshot()), "");
}

TEST(Uninstall, HostileRecordsTouchNothingOutsideTheRoots) {
    InstallRoot root;
    RecordingSink sink;
    // The run is kept because its model supplies the host display names under which the plug-in
    // records are stored.
    const InstallRun run = root.Install(&sink);
    const std::string outside = root.Path("outside");
    fs::create_directories(outside + "/Velmora/Emulsor 5/sub");
    // The names repeat those of real plug-ins and of the desktop shortcut, so a removal that was
    // led here would find files it knows and delete them.
    for (const char* name : {"victim.txt", "Emulsor 5.desktop", "Velmora/Emulsor 5/hostfilter.so",
                             "Velmora/Emulsor 5/layerplug.so", "Velmora/Emulsor 5/sub/x"}) {
        WriteFileBytes(outside + "/" + name, "keep");
    }
    // An empty folder is the easiest loss: a step that clears away emptied folders would take it
    // without deleting a single file.
    fs::create_directories(outside + "/empty");
    // The log names foreign paths and climbs out of the roots.
    {
        // Appending keeps the genuine entries, so the run has real work to do as well. Binary mode
        // writes the "\r\n" endings unchanged.
        std::ofstream log(root.Programs() + "/files.log", std::ios::app | std::ios::binary);
        // Each line tries another way out: an absolute path, a climb through "..", a relative
        // path, a folder with a trailing slash and the outside folder itself.
        for (const std::string& line :
             {outside + "/victim.txt", root.Programs() + "/../outside/victim.txt",
              root.Data() + "/../outside/Emulsor 5.desktop", std::string("outside/victim.txt"),
              outside + "/empty/", outside}) {
            log << line << "\r\n";
        }
    }
    // One editor's product folder became a link to the outside folder; the other's record
    // names the file-system root; the application and viewer records and a shortcut record
    // name the outside.
    const std::string elements = InstallRoot::ProductFolderIn(root.ElementsPlugins());
    // The real folder has to go before a link can take its name. A logged path below it would from
    // now on lead through the link to the files prepared outside.
    fs::remove_all(elements);
    fs::create_directory_symlink(outside + "/Velmora/Emulsor 5", elements);
    const auto hosts = run.model->GetHosts();
    const std::string hostsKey = "Software\\Velmora\\Emulsor 5\\installation\\hosts";
    // Overwrites the plug-in path of the first host. The last expectation of this test relies on
    // that host being the one installed under EditorPlugins.
    platform::WriteKeyValue(KeyRoot::kUser, hostsKey + "\\" + hosts[0]->DisplayName(), "PluginPath",
                            "/");
    // An extra host record: taken at its word, it would turn the outside Velmora folder, with its
    // "Emulsor 5" inside, into a plug-in root.
    platform::WriteKeyValue(KeyRoot::kUser, hostsKey + "\\Made Up", "PluginPath",
                            outside + "/Velmora");
    platform::WriteKeyValue(KeyRoot::kUser, "Software\\Velmora\\Emulsor 5\\installation",
                            "StandalonePath64", outside);
    platform::WriteKeyValue(KeyRoot::kUser, "Software\\Velmora\\Emulsor 5\\installation\\shortcuts",
                            "desktop", outside + "/Emulsor 5.desktop");
    // Stored under this product's own name, so that giving up the viewer as its last user would
    // reach for the outside folder.
    platform::WriteKeyValue(KeyRoot::kMachine, kViewerKey, "Emulsor 5", outside);
    // Collects paths, not contents, which is enough to notice an entry that was removed or added,
    // the empty folder included.
    std::string before;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
        before += entry.path().string() + "\n";
    }

    ScriptedPrompt accepted;
    accepted.answers = {UserPrompt::kYes};
    // Without an argument the built-in product name applies. The hostile entries are passed over
    // and don't turn the result into a failure.
    EXPECT_EQ(UninstallerMain({}, accepted, Rights, root.Programs() + "/files.log"), 0);
    std::string after;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
        after += entry.path().string() + "\n";
    }
    EXPECT_EQ(after, before);
    // is_symlink looks at the link itself and doesn't follow it, so this fails if the link was
    // deleted even though its target still exists.
    EXPECT_TRUE(fs::is_symlink(elements)) << "a link is removed by nobody but its owner";
    EXPECT_TRUE(Exists(outside + "/Velmora/Emulsor 5/hostfilter.so"));
    // What lies inside the roots still went; the editor whose record names the file-system
    // root is no root any more, so its plug-ins stay.
    EXPECT_FALSE(Exists(root.Programs() + "/emulsor"));
    EXPECT_FALSE(Exists(root.ProductData() + "/Textures"));
    EXPECT_TRUE(Exists(InstallRoot::ProductFolderIn(root.EditorPlugins()) + "/hostfilter.so"));
}

TEST(Uninstall, TheViewerGoesOnlyWithItsLastUserAndOnlyFromTheProgramsFolder) {
    struct Case {
        // Value names and folders written under the viewer key. The real folder is known only once
        // the case has its root, hence the empty stand-by text.
        std::vector<std::pair<std::string, std::string>> values;  // "" folder: the real one
        bool folderGoes;
        std::vector<std::string> valuesLeft;
    };
    // With "Emulsor 5" alone no user is left after its value goes, so the folder goes too.
    // "Legacy" or "Brushvale 3" beside it keeps the folder. "emulsor 5" in lower case counts as a
    // different product: its value stays, and with it the folder.
    const Case cases[] = {
        {{{"Emulsor 5", ""}}, true, {}},
        {{{"Emulsor 5", ""}, {"Legacy", ""}}, false, {"Legacy"}},
        {{{"Emulsor 5", ""}, {"Brushvale 3", ""}}, false, {"Brushvale 3"}},
        {{{"emulsor 5", ""}}, false, {"emulsor 5"}},
    };
    for (const Case& c : cases) {
        // Each case needs an empty viewer key to start from: "Legacy", left by the second case,
        // would otherwise count as a user in the third.
        InstallRoot root;
        const std::string folder = root.Programs() + "/Quillary";
        fs::create_directories(folder);
        WriteFileBytes(folder + "/quillary", "viewer");
        for (const auto& [name, value] : c.values) {
            platform::WriteKeyValue(KeyRoot::kMachine, kViewerKey, name,
                                    value.empty() ? folder : value);
        }
        ReleaseQuillary("Emulsor 5");
        EXPECT_EQ(!Exists(folder), c.folderGoes) << c.values.size();
        // Removing the viewer's folder must not take the programs folder with it, even when
        // nothing else is in there.
        EXPECT_TRUE(Exists(root.Programs()));
        EXPECT_EQ(platform::ListKeyValueNames(KeyRoot::kMachine, kViewerKey), c.valuesLeft);
    }
    // A recorded folder outside the programs folder stays even with this product alone.
    InstallRoot root;
    // The last part of the path is "Quillary" here too, so the test shows that the place of the
    // folder decides and not its name.
    const std::string elsewhere = root.Path("elsewhere/Quillary");
    fs::create_directories(elsewhere);
    WriteFileBytes(elsewhere + "/quillary", "viewer");
    platform::WriteKeyValue(KeyRoot::kMachine, kViewerKey, "Emulsor 5", elsewhere);
    ReleaseQuillary("Emulsor 5");
    EXPECT_TRUE(Exists(elsewhere + "/quillary"));
}

TEST(Uninstall, NewLayerComponentFilesGoOnlyWhenNoOtherProductListsThem) {
    InstallRoot root;
    const std::string folder = root.Programs() + "/Layvance";
    // The sub-folder holds one file, so deleting that file empties it, while the Layvance folder
    // above keeps its other components.
    fs::create_directories(folder + "/only-mine");
    for (const char* name : {"shared.8li", "only-mine/mine.8li", "older.8li", "brush.8li"}) {
        WriteFileBytes(folder + "/" + name, "component");
    }
    const std::string current = kLayvanceKey;
    const auto write = [](const std::string& key, const std::string& name,
                          const std::string& text) {
        platform::WriteKeyValue(KeyRoot::kUser, key, name, text);
    };
    // Four files of this product, each with a different rival claim: "Other 2" lists shared.8li,
    // nobody else lists mine.8li, and older.8li and brush.8li are claimed only through
    // registrations in the earlier layout.
    write(current + "\\Emulsor 5", "a", folder + "/shared.8li");
    write(current + "\\Emulsor 5", "b", folder + "/only-mine/mine.8li");
    write(current + "\\Emulsor 5", "c", folder + "/older.8li");
    write(current + "\\Emulsor 5", "d", folder + "/brush.8li");
    write(current + "\\Other 2", "x", folder + "/shared.8li");
    // The previous version's registrations directly under the key, named as in the older key,
    // move into its own sub-key; the sibling product's older key moves to the current one.
    write(current, "old", folder + "/older.8li");
    // Only the name "old" matters here. It marks the value of the same name under the current key
    // as a leftover, whereas the text "listed" is not a path and never turns up in the result.
    write(kLayvance3Key, "old", "listed");
    write(std::string(kLayvance3Key) + "\\Brushvale 3", "e", folder + "/brush.8li");

    // The earlier registrations have to count as claims of other products before files are judged.
    // Otherwise older.8li and brush.8li would look unclaimed and be deleted.
    ReleaseLayvance("Emulsor 5", InstallationRoots("Emulsor 5"));
    EXPECT_TRUE(Exists(folder + "/shared.8li"));
    EXPECT_FALSE(Exists(folder + "/only-mine")) << "the file and its emptied folder";
    EXPECT_TRUE(Exists(folder + "/older.8li"));
    EXPECT_TRUE(Exists(folder + "/brush.8li"));
    // The value arrives under "Emulsor 3" with the path it had under the current key, and the next
    // check shows that it was moved, not copied.
    EXPECT_EQ(UserValue(current + "\\Emulsor 3", "old"), folder + "/older.8li");
    EXPECT_EQ(UserValue(current, "old"), "<missing>");
    EXPECT_EQ(UserValue(current + "\\Brushvale 3", "e"), folder + "/brush.8li");
    // The list has no "Emulsor 5": the product's own sub-key disappears along with its four
    // values.
    EXPECT_EQ(platform::ListSubkeyNames(KeyRoot::kUser, current),
              (std::vector<std::string>{"Brushvale 3", "Emulsor 3", "Other 2"}));
    EXPECT_TRUE(platform::ListSubkeyNames(KeyRoot::kUser, kLayvance3Key).empty());
}

TEST(Uninstaller, TheQuestionNamesAPlainProductNameElseTheBuiltInOne) {
    // The first argument is used when it is a plain name, and further ones are ignored. An empty
    // name, a dot name or one with a slash, backslash or colon falls back, so {"a/b"} asks about
    // "Emulsor 5".
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "Emulsor 5"},
        {{"Emulsor 5"}, "Emulsor 5"},
        {{"Emulsor 5", "ignored"}, "Emulsor 5"},
        {{"Other Product"}, "Other Product"},
        {{""}, "Emulsor 5"},
        {{"."}, "Emulsor 5"},
        {{".."}, "Emulsor 5"},
        {{"a\\b"}, "Emulsor 5"},
        {{"a/b"}, "Emulsor 5"},
        {{"c:"}, "Emulsor 5"},
    };
    InstallRoot root;
    for (const auto& [arguments, product] : cases) {
        ScriptedPrompt prompt;
        prompt.answers = {UserPrompt::kNo};
        // no.log is never created, which shows that the question comes up without a log. Answering
        // No ends each run there.
        EXPECT_EQ(UninstallerMain(arguments, prompt, Rights, root.Path("no.log")), 0);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text.toStdString(),
                  "Are you sure you want to uninstall " + product + "?");
        EXPECT_EQ(prompt.asked[0].icon, UserPrompt::Icon::kQuestion);
    }
    // In Japanese, from the same table.
    ScopedEnvironment japanese("LANGUAGE", "ja");
    ScriptedPrompt prompt;
    prompt.answers = {UserPrompt::kNo};
    UninstallerMain({}, prompt, Rights, root.Path("no.log"));
    EXPECT_EQ(prompt.Texts(),
              std::vector<std::string>{
                  "アンインストール | Emulsor 5 をアンインストールしてもよろしいですか?"});
}

TEST(Uninstaller, WithoutRightsItSaysSoExitsWith77AndRemovesNothing) {
    InstallRoot root;
    root.Install();
    // Written before the snapshot, so that this file belongs to the state that must not change.
    const std::string blocked = root.Path("blocked");
    WriteFileBytes(blocked, "a file");
    const std::string before = root.Snapshot();
    ScriptedPrompt prompt;
    // No answer is scripted, so the message gets kOk. One recorded request means that the run
    // ended there and never reached the question.
    EXPECT_EQ(UninstallerMain(
                  {"Emulsor 5"}, prompt, [] { return false; }, root.Programs() + "/files.log"),
              kExitNotAuthenticated);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].icon, UserPrompt::Icon::kCritical);
    EXPECT_EQ(prompt.asked[0].text.toStdString(),
              "Uninstall cannot proceed without the rights to write the system-wide installation "
              "folders. Please run the uninstaller as an administrator (for instance with sudo) "
              "and try again");
    EXPECT_EQ(SnapshotChanges(before, root.Snapshot()), "");

    // The real program, where the programs root can't be written (a plain file stands where
    // its folder should be; this holds for root too).
    QProcessEnvironment environment;
    environment.insert("EMULSOR_PROGRAMS_DIR", QString::fromStdString(blocked + "/Emulsor 5"));
    // No display is needed this way, and nobody can press a key, so the program has to end by
    // itself. Its message is looked for in the captured output.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const ProgramRun program =
        root.Run(root.Programs() + "/emulsor-uninstall", {"Emulsor 5"}, environment, 30000);
    EXPECT_EQ(program.exitCode, kExitNotAuthenticated) << program.output;
    EXPECT_NE(program.output.find("Uninstall cannot proceed"), std::string::npos) << program.output;
    EXPECT_EQ(SnapshotChanges(before, root.Snapshot()), "");
}

// Blocks for up to 20 seconds and returns the trimmed standard output. A tool that can't start
// gives an empty text, so callers see a failure only in what is missing afterwards.
std::string Xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(20000);
    return tool.readAllStandardOutput().trimmed().toStdString();
}

// The first visible window with the name that is not in `known`.
std::string WaitForNewWindow(const QString& name, const std::vector<std::string>& known) {
    // Searches about every 100 ms and returns an empty id after 30 seconds, which callers have to
    // check before they focus the window.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        std::istringstream found(Xdotool({"search", "--onlyvisible", "--name", name}));
        for (std::string id; std::getline(found, id);) {
            // The question and the completion box share the title "Uninstall", so only the known
            // ids keep the second wait from returning the first box.
            if (!id.empty() && std::find(known.begin(), known.end(), id) == known.end()) {
                return id;
            }
        }
        QThread::msleep(100);
    }
    return {};
}

TEST(UninstallerProgram, TheInstalledProgramAsksAndRemovesOnRealKeys) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the private X server";
    }
    InstallRoot root;
    root.Install();
    const std::vector<std::string> logged = ReadLogLines(root.Programs() + "/files.log");
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromStdString(root.Programs() + "/emulsor-uninstall"), {"Emulsor 5"});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The anchors shut out windows that merely have "Uninstall" somewhere in their title.
    const std::string question = WaitForNewWindow("^Uninstall$", {});
    ASSERT_FALSE(question.empty());
    // The program sits in the question's event loop once the box has handled what it was sent.
    ASSERT_TRUE(HandledEvents(QString::fromStdString(question)));
    EXPECT_TRUE(Exists(root.Programs() + "/emulsor")) << "nothing goes before the answer";
    // xdotool sends keys to whichever window has the focus. --sync waits until the change has
    // happened, so that Alt+Y doesn't land elsewhere.
    Xdotool({"windowfocus", "--sync", QString::fromStdString(question)});
    Xdotool({"key", "alt+y"});
    const std::string complete = WaitForNewWindow("^Uninstall$", {question});
    ASSERT_FALSE(complete.empty());
    EXPECT_EQ(program.state(), QProcess::Running) << "the completion box waits";
    Xdotool({"windowfocus", "--sync", QString::fromStdString(complete)});
    Xdotool({"key", "Return"});
    const bool ended = program.waitForFinished(20000);
    // The program is killed before the assertion, because a failed ASSERT leaves the test at once.
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << program.readAll().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
    for (const std::string& path : logged) {
        EXPECT_FALSE(Exists(path)) << path;
    }
    EXPECT_FALSE(Exists(root.Programs() + "/files.log")) << "the log beside the program went too";
    EXPECT_TRUE(Exists(root.Programs() + "/directories.log"));
}

TEST(SetupProgramUninstall, AltUAndYesRemoveTheInstalledProductFromItsLog) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        GTEST_SKIP() << "needs the private X server";
    }
    InstallRoot root;
    root.Install();
    const std::vector<std::string> logged = ReadLogLines(root.Programs() + "/files.log");
    ASSERT_GT(logged.size(), 700u);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("EMULSOR_DEBUG", "1");
    // The texts awaited below are English, and the messages follow LANGUAGE, so the caller's own
    // setting must not get through.
    environment.insert("LANGUAGE", "en_US.UTF-8");
    // xdotool can only find and focus real X windows, so a platform setting inherited from the
    // caller is overridden.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.start(EMULSOR_SETUP_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray output;
    // Collects standard error across calls, so a text that arrived during an earlier wait counts
    // at once. Each wait therefore needs a text of its own, or it would return without waiting.
    const auto waitForOutput = [&](const char* text) {
        QElapsedTimer clock;
        clock.start();
        while (!output.contains(text) && clock.elapsed() < 60000) {
            program.waitForReadyRead(50);
            output += program.readAllStandardError();
        }
        return output.contains(text);
    };
    // Alt+U is held back until the program has reported this page, since a key sent earlier could
    // miss it.
    ASSERT_TRUE(waitForOutput("page state 2:")) << output.toStdString();
    // The pattern ends in a blank and has no end anchor, because the window title continues after
    // the product name.
    const std::string window = WaitForNewWindow("^Velmora Emulsor 5 ", {});
    ASSERT_FALSE(window.empty());
    Xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
    Xdotool({"key", "alt+u"});
    ASSERT_TRUE(
        waitForOutput("message box: Uninstall: Are you sure you want to uninstall Emulsor 5?"))
        << output.toStdString();
    const std::string question = WaitForNewWindow("^Uninstall$", {});
    ASSERT_FALSE(question.empty());
    Xdotool({"windowfocus", "--sync", QString::fromStdString(question)});
    Xdotool({"key", "alt+y"});
    ASSERT_TRUE(waitForOutput("message box: Uninstall: Uninstall has completed. "))
        << output.toStdString();
    // The product is gone by the time the box says so.
    for (const std::string& path : logged) {
        EXPECT_FALSE(Exists(path)) << path;
    }
    EXPECT_FALSE(Exists(root.Programs() + "/files.log"));
    // The whole vendor folder and the product data go here because no file of anyone else was
    // added, unlike in the first test, where two such files hold their folders.
    EXPECT_FALSE(Exists(root.EditorPlugins() + "/Velmora"));
    EXPECT_FALSE(Exists(root.ProductData()));
    EXPECT_EQ(MachineValue(kUninstallEntryKey, "UninstallString"), "<missing>");
    EXPECT_TRUE(platform::ListSubkeyNames(KeyRoot::kUser,
                                          "Software\\Velmora\\Emulsor 5\\installation\\hosts")
                    .empty());
    // The id of the question is excluded because that window has the same title and might still be
    // found.
    const std::string complete = WaitForNewWindow("^Uninstall$", {question});
    ASSERT_FALSE(complete.empty());
    Xdotool({"windowfocus", "--sync", QString::fromStdString(complete)});
    Xdotool({"key", "Return"});
    // The wizard stays on its page; Quit ends it.
    Xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
    Xdotool({"key", "shift+Return"});
    const bool ended = program.waitForFinished(20000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace setup

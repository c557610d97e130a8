/*
 * Checks the helpers the setup code shares: trimming, error texts, language texts and resources,
 * folder roots, process lookup, key store views and starting programs as the desktop user.
 * Environment variables steer most of them, so each test sets its overrides before calling the
 * helper and keeps them for the length of a block. The process tests start real programs from
 * temporary folders, and the larger part of the desktop user test runs just as root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "setup/SetupHelpers.h"
#include "setup/StringTable.h"
#include "setup/TestResources.h"

namespace setup {
namespace {

TEST(SetupHelpers, TrimRemovesCLocaleSpaceAndTrailingNuls) {
    // The explicit length of 5 keeps the NULs in the text; a string built from the literal alone
    // would end at the first one.
    const std::pair<std::string, std::string> cases[] = {
        {" \t\r\n http://x \v\f", "http://x"},
        {std::string("url\0\0", 5), "url"},
        {std::string("url \0", 5), "url "},        // NULs go last, after the blanks
        {"\xE3\x80\x80wide", "\xE3\x80\x80wide"},  // no character above 127 is white space
        {"", ""},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(Trim(text), trimmed);
    }
}

TEST(SetupHelpers, SystemErrorTextNamesTheCodeInDecimalAndHex) {
    EXPECT_EQ(SystemErrorText(EIO), "Input/output error (Error # 5 = 0x00000005)");
    // A code the system has no text for gets a second layout with the number in front. The
    // hexadecimal part is padded to eight digits: 123456 is 0x1e240 and appears as 0x0001e240.
    EXPECT_EQ(SystemErrorText(123456), "Error # 123456 (0x0001e240)");
}

TEST(SetupHelpers, StringsComeInTheUserLanguageWithEnglishFallback) {
    {
        // The three variables that rank above LANG are blanked, or the settings of whoever runs
        // the tests would decide the language.
        ScopedEnvironment language("LANGUAGE", "");
        ScopedEnvironment all("LC_ALL", "");
        ScopedEnvironment messages("LC_MESSAGES", "");
        ScopedEnvironment lang("LANG", "en_GB.UTF-8");
        EXPECT_EQ(LoadResourceString(305), "Uninstall");
        EXPECT_EQ(LoadResourceString(kTextZipCorrupt), "Zipfile is corrupt or not a zipfile");
        EXPECT_EQ(LoadResourceString(12345), "");
    }
    {
        ScopedEnvironment language("LANGUAGE", "");
        ScopedEnvironment all("LC_ALL", "ja_JP.UTF-8");
        EXPECT_EQ(LoadResourceString(305), "アンインストール");
        EXPECT_EQ(LoadResourceString(252), "ランタイム コンポーネントのインストール中");
        // The fallback to English can't help an id that is in neither language, so the result is
        // empty, not an error text.
        EXPECT_EQ(LoadResourceString(12345), "");
    }
}

// The markers a caller fills in: "%s", "%1".."%9" and "%PRODUCT%".
std::vector<std::string> Markers(const std::string& text) {
    std::vector<std::string> found;
    // The search resumes one character after i, so a percent sign that starts no marker is passed
    // over and the scan goes on.
    for (std::size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
        if (text.compare(i, 9, "%PRODUCT%") == 0) {
            found.push_back("%PRODUCT%");
            // Moves i to the closing percent sign, so the search goes on behind it. Otherwise
            // "%PRODUCT%s" would also yield a false "%s".
            i += 8;
        } else if (i + 1 < text.size() && (text[i + 1] == 's' || std::isdigit(text[i + 1]))) {
            // Takes two characters, so "%12" is noted as "%1".
            found.push_back(text.substr(i, 2));
        }
    }
    // A translation may put its markers in another order: "%1 of %s" and "%s: %1" compare equal.
    // Repeats are kept, so the number of each marker has to match too.
    std::sort(found.begin(), found.end());
    return found;
}

// Every text of the compiled-in table has a Japanese text of its own (not the English one, not
// empty) with the same markers; where the installer's steps give the Japanese, it is exactly that.
TEST(SetupHelpers, EveryTextHasItsJapaneseWithTheSameMarkers) {
    int texts = 0;
    for (int id = 0; id < 2000; ++id) {
        const std::string english = StringInLanguage(id, kLanguageEnglish);
        // Ids needn't be consecutive; one without an English text is unused and skipped.
        if (english.empty()) {
            continue;
        }
        ++texts;
        const std::string japanese = StringInLanguage(id, kLanguageJapanese);
        EXPECT_FALSE(japanese.empty()) << id;
        EXPECT_NE(japanese, english) << id << ": \"" << english << "\" is not translated";
        EXPECT_EQ(Markers(japanese), Markers(english)) << id;
    }
    // Guards the loop itself: if no text could be read, every id would be skipped and the test
    // would pass without checking anything.
    EXPECT_GT(texts, 30);
    const std::pair<int, const char*> given[] = {
        {252, "ランタイム コンポーネントのインストール中"},
        {253, "32-bit ランタイム コンポーネント"},
        {254, "64-bit ランタイム コンポーネント"},
    };
    for (const auto& [id, japanese] : given) {
        EXPECT_EQ(StringInLanguage(id, kLanguageJapanese), japanese) << id;
    }
}

TEST(SetupHelpers, ResourcesPreferTheUserLanguageThenEnglish) {
    ScopedEnvironment language("LANGUAGE", "");
    ScopedEnvironment all("LC_ALL", "ja_JP.UTF-8");
    ScopedResource english("TEXT", "TYPE_TEST", kLanguageEnglish, {'e', 'n'});
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // The user's language is Japanese but just the English resource is registered so far, so this
    // is the fallback.
    ASSERT_EQ(LoadResourceBytes("TEXT", "TYPE_TEST", &data, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "en");
    {
        // Lives for this block alone. It wins over the English one although that was registered
        // first.
        ScopedResource japanese("TEXT", "TYPE_TEST", kLanguageJapanese, {'j', 'a'});
        std::vector<unsigned char> copy;
        ASSERT_EQ(CreateResourceStream("TEXT", "TYPE_TEST", copy), 0);
        EXPECT_EQ(std::string(copy.begin(), copy.end()), "ja");
    }
    // Name and type both have to match: TEXT exists, but not under this type. The size argument
    // can be left out.
    EXPECT_EQ(LoadResourceBytes("TEXT", "OTHER_TYPE", &data), ENOENT);
    EXPECT_EQ(LoadResourceBytes("MISSING", "TYPE_TEST", &data), ENOENT);
}

TEST(SetupHelpers, RootsComeFromTheEnvironment) {
    TemporaryFolder folder;
    {
        ScopedEnvironment programs("EMULSOR_PROGRAMS_DIR", folder / "programs");
        ScopedEnvironment data("EMULSOR_DATA_DIR", folder / "share");
        ScopedEnvironment user("XDG_DATA_HOME", folder / "user");
        ScopedEnvironment temp("TMPDIR", folder.Path());
        EXPECT_EQ(ProductProgramsFolder(), folder / "programs");
        EXPECT_EQ(CommonAppDataFolder(), folder / "share");
        EXPECT_EQ(UserAppDataFolder(), folder / "user");
        // This folder comes back with a slash at its end, unlike the three above.
        EXPECT_EQ(TempFolder(), folder.Path() + "/");
    }
    // An empty override counts as none, so the programs folder falls back to its fixed place under
    // /opt.
    ScopedEnvironment programs("EMULSOR_PROGRAMS_DIR", "");
    ScopedEnvironment home("HOME", folder.Path());
    ScopedEnvironment user("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(ProductProgramsFolder(), "/opt/Velmora/Emulsor 5");
    EXPECT_EQ(UserAppDataFolder(), folder / ".local/share");
}

TEST(SetupHelpers, IsProcessRunningMatchesANamePrefixInAnyCase) {
    TemporaryFolder folder;
    // The process id keeps the name apart from programs of other test runs on the same machine.
    const std::string name = "wzHost" + std::to_string(getpid()) + ".exe";
    RunningCopy host(folder / name);
    ASSERT_TRUE(host.Started());
    // Dropping the last two characters leaves a name ending in ".e", so the check covers a true
    // prefix as well as the change of case.
    std::string upper = name.substr(0, name.size() - 2);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The folder in front is made up; just the last part of the path is compared.
    EXPECT_TRUE(IsProcessRunning("/some/folder/" + upper));
    EXPECT_TRUE(IsProcessRunning(name));
    EXPECT_FALSE(IsProcessRunning("/usr/bin/no-such-program-runs-here"));
    host.Stop();
    EXPECT_FALSE(IsProcessRunning(name));
}

TEST(SetupHelpers, IsProgramRunningTakesOnlyThatVeryFile) {
    TemporaryFolder folder;
    ASSERT_EQ(mkdir((folder / "installed").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder / "elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink((folder / "installed").c_str(), (folder / "link").c_str()), 0);
    const std::string installed = folder / "installed/emulsor";
    RunningCopy elsewhere(folder / "elsewhere/emulsor");
    RunningCopy setupProgram(folder / "installed/emulsor-setup");
    ASSERT_TRUE(elsewhere.Started() && setupProgram.Started());
    // A copy of the same name elsewhere, a program whose name begins with it, a relative path.
    EXPECT_FALSE(IsProgramRunning(installed));
    EXPECT_FALSE(IsProgramRunning("emulsor"));
    EXPECT_FALSE(IsProgramRunning(""));

    RunningCopy application(installed);
    ASSERT_TRUE(application.Started());
    EXPECT_TRUE(IsProgramRunning(installed));
    // A linked folder and a path with an upward step lead to the same file, so both have to be
    // resolved before comparing.
    EXPECT_TRUE(IsProgramRunning(folder / "link/emulsor"));
    EXPECT_TRUE(IsProgramRunning(folder / "installed/../installed/emulsor"));
    // An upgrade replaced the file while the old program runs: the running copy still counts.
    ASSERT_EQ(unlink(installed.c_str()), 0);
    EXPECT_TRUE(IsProgramRunning(installed));
    WriteFileBytes(installed, "the new program");
    // The path now names a different file from the one being run, so the match can't rest on
    // comparing the two files.
    EXPECT_TRUE(IsProgramRunning(installed));
    application.Stop();
    EXPECT_FALSE(IsProgramRunning(installed));
}

TEST(SetupHelpers, KeyStoreValuesKeepTheirViews) {
    TemporaryFolder folder;
    ScopedEnvironment machine("EMULSOR_MACHINE_CONFIG", folder.Path());
    const std::string key = "Software\\Velmora\\Emulsor 5";
    ASSERT_EQ(WriteMachineString(key, "ServerPath", "/opt/x/emulsor"), 0);
    ASSERT_EQ(WriteRegistryString(platform::KeyRoot::kMachine, key, "ServerPath", "/32/emulsor", 1),
              0);
    EXPECT_EQ(ReadMachineString(key, "ServerPath"), "/opt/x/emulsor");
    EXPECT_EQ(ReadMachineString64(key, "ServerPath"), "/opt/x/emulsor");
    EXPECT_EQ(ReadMachineStringInView(key, "ServerPath", 2), "/opt/x/emulsor");
    // Reading with -1 finds what was written with view 1, while 2 and the plain reads find the
    // other value. Neither write replaced the other.
    EXPECT_EQ(ReadMachineStringInView(key, "ServerPath", -1), "/32/emulsor");
    EXPECT_EQ(ReadMachineString(key, "Missing"), "");
    // A key with an upward step is refused, since it could lead out of the store's folder.
    EXPECT_NE(WriteMachineString("Software\\..\\Escape", "x", "y"), 0);
}

// Polls for a file for a few seconds: the started program runs on its own.
bool WaitForFile(const std::string& path) {
    // 500 rounds of 10 milliseconds give about five seconds. The check after the loop still
    // catches a file that appears during the last sleep.
    for (int i = 0; i < 500 && !Exists(path); ++i) {
        usleep(10000);
    }
    return Exists(path);
}

TEST(SetupHelpers, DesktopUserStartsDropRootAndNeedAnInvokingUser) {
    // Blank for the whole test, so SUDO_UID alone says who the invoking user is.
    ScopedEnvironment pkexec("PKEXEC_UID", "");
    {
        ScopedEnvironment sudo("SUDO_UID", "");
        std::string errorText;
        EXPECT_FALSE(LaunchAsDesktopUser(errorText, {"/bin/true"}));
        EXPECT_EQ(errorText, "No desktop user to start as");
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "dropping to the invoking user needs root";
    }
    TemporaryFolder folder;
    // The folder belongs to root, and the started program has to create files in it as another
    // user.
    chmod(folder.Path().c_str(), 0777);
    ScopedEnvironment sudo("SUDO_UID", "65534");
    std::string errorText;
    const std::string marker = folder / "uid";
    // The shell gets the marker path as $0. It writes to a ".part" name and then renames it, so
    // WaitForFile can't see a file that is still half written.
    ASSERT_TRUE(LaunchAsDesktopUser(
        errorText, {"/bin/sh", "-c", "id -u > \"$0.part\" && mv \"$0.part\" \"$0\"", marker}))
        << errorText;
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(ReadFileBytes(marker), "65534\n");

    // A web address is opened as that user too, never as root; other texts open nothing.
    const std::string bin = folder / "bin";
    mkdir(bin.c_str(), 0755);
    WriteFileBytes(bin + "/xdg-open", "#!/bin/sh\nid -u > \"" + folder.Path() +
                                          "/opened.part\"\necho \"$1\" >> \"" + folder.Path() +
                                          "/opened.part\"\nmv \"" + folder.Path() +
                                          "/opened.part\" \"" + folder.Path() + "/opened\"\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    ScopedEnvironment path("PATH", bin + ":/usr/bin:/bin");
    OpenUrlInBrowser("file:///etc/passwd");
    // The blanks and the line feed are trimmed before the address is passed on, as the exact
    // comparison below shows.
    OpenUrlInBrowser("  https://example.invalid/help?q=1\n");
    ASSERT_TRUE(WaitForFile(folder / "opened"));
    EXPECT_EQ(ReadFileBytes(folder / "opened"), "65534\nhttps://example.invalid/help?q=1\n");
}

}  // namespace
}  // namespace setup

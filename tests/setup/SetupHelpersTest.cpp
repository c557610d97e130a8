#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "setup/SetupHelpers.h"
#include "setup/StringTable.h"
#include "setup/TestResources.h"

namespace setup {
namespace {

TEST(SetupHelpers, TrimRemovesCLocaleSpaceAndTrailingNuls) {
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
    EXPECT_EQ(SystemErrorText(123456), "Error # 123456 (0x0001e240)");
}

TEST(SetupHelpers, StringsComeInTheUserLanguageWithEnglishFallback) {
    {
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
        EXPECT_EQ(LoadResourceString(12345), "");
    }
}

TEST(SetupHelpers, ResourcesPreferTheUserLanguageThenEnglish) {
    ScopedEnvironment language("LANGUAGE", "");
    ScopedEnvironment all("LC_ALL", "ja_JP.UTF-8");
    ScopedResource english("TEXT", "TYPE_TEST", kLanguageEnglish, {'e', 'n'});
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(LoadResourceBytes("TEXT", "TYPE_TEST", &data, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "en");
    {
        ScopedResource japanese("TEXT", "TYPE_TEST", kLanguageJapanese, {'j', 'a'});
        std::vector<unsigned char> copy;
        ASSERT_EQ(CreateResourceStream("TEXT", "TYPE_TEST", copy), 0);
        EXPECT_EQ(std::string(copy.begin(), copy.end()), "ja");
    }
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
        EXPECT_EQ(TempFolder(), folder.Path() + "/");
    }
    ScopedEnvironment programs("EMULSOR_PROGRAMS_DIR", "");
    ScopedEnvironment home("HOME", folder.Path());
    ScopedEnvironment user("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(ProductProgramsFolder(), "/opt/Velmora/Emulsor 5");
    EXPECT_EQ(UserAppDataFolder(), folder / ".local/share");
}

TEST(SetupHelpers, IsProcessRunningMatchesANamePrefixInAnyCase) {
    EXPECT_TRUE(IsProcessRunning("/some/folder/TEST_SET"));
    EXPECT_TRUE(IsProcessRunning("test_setup"));
    EXPECT_FALSE(IsProcessRunning("/usr/bin/no-such-program-runs-here"));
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
    EXPECT_EQ(ReadMachineStringInView(key, "ServerPath", -1), "/32/emulsor");
    EXPECT_EQ(ReadMachineString(key, "Missing"), "");
    EXPECT_NE(WriteMachineString("Software\\..\\Escape", "x", "y"), 0);
}

}  // namespace
}  // namespace setup

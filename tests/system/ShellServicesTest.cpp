// Product names, data folders, the user-interface language and debug output.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "system/ProductInfo.h"
#include "system/SystemServices.h"

namespace {

// Checks small system helpers: product names, locale names, data folders and debug output. The
// tests set process-wide state, such as environment variables, the default locale and the
// standard-path test mode, before calling the helper whose answer depends on it. The environment
// variables are unset and the locale is set to C afterwards, so that later tests do not inherit
// them.
TEST(ProductInfo, NamesTheMakerAndTheProduct) {
    EXPECT_EQ(CompanyName(), QStringLiteral("Velmora"));
    EXPECT_EQ(ProductName(), QStringLiteral("Emulsor"));
    EXPECT_EQ(ProductNameWithVersion(), QStringLiteral("Emulsor 5"));
}

TEST(NormalizeLocaleName, LowerCaseWithHyphens) {
    EXPECT_EQ(NormalizeLocaleName("ja_JP"), QStringLiteral("ja-jp"));
    EXPECT_EQ(NormalizeLocaleName("en_US"), QStringLiteral("en-us"));
    EXPECT_EQ(NormalizeLocaleName("zh_Hant_TW"), QStringLiteral("zh-hant-tw"));
    EXPECT_EQ(NormalizeLocaleName(""), QString());
}

TEST(SystemUiLanguage, FirstLanguageOfTheLocaleWithoutScript) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The locale C names no language and falls back to en-us; zh_TW gives zh-tw with no script
    // part, although Qt resolves that locale to the traditional script.
    const Case cases[] = {
        {"ja_JP", "ja-jp"}, {"de_DE", "de-de"}, {"zh_TW", "zh-tw"},
        {"en_US", "en-us"}, {"C", "en-us"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.locale));
        EXPECT_EQ(SystemUiLanguage(), QString::fromUtf8(c.language)) << c.locale;
    }
    QLocale::setDefault(QLocale(QLocale::C));
}

TEST(DataFolders, AllUsersFolderComesFromTheEnvironment) {
    QTemporaryDir dir;
    // The trailing slash must go, so that the path compares equal to the cleaned one.
    qputenv("EMULSOR_DATA_DIR", (dir.path() + "/share/").toUtf8());
    EXPECT_EQ(CommonAppDataPath(), QDir::cleanPath(dir.path() + "/share"));
    EXPECT_FALSE(QDir(dir.path() + "/share").exists());  // never created
    qunsetenv("EMULSOR_DATA_DIR");
    // This test runs from the build tree, so it gets the build's staged share folder.
    EXPECT_EQ(CommonAppDataPath(),
              QFileInfo(QStringLiteral(EMULSOR_BINARY_DIR)).canonicalFilePath() + "/share");
}

TEST(DataFolders, PerUserFolderIsCreated) {
    // Moves Qt's standard paths to test locations, so it must come before the call that creates
    // the folder.
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = UserAppDataPath();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_FALSE(folder.contains('\\'));
    EXPECT_FALSE(folder.endsWith('/'));
}

TEST(DebugOutput, WritesAsciiOnlyWhenAskedFor) {
    qunsetenv("EMULSOR_DEBUG");
    testing::internal::CaptureStderr();
    DebugOutput(QStringLiteral("quiet"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    qputenv("EMULSOR_DEBUG", "1");
    testing::internal::CaptureStderr();
    // The é is one character though two bytes in UTF-8, and a single question mark replaces it;
    // DebugOutput adds the line end.
    DebugOutput(QStringLiteral("link: caf\u00e9 ok"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "link: caf? ok\n");
    qunsetenv("EMULSOR_DEBUG");
}

}  // namespace

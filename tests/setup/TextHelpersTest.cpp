/*
 * Pins down the setup's text helpers and fixed names. Literal inputs and expected results are
 * compared with what ReplaceAll, RemoveWhiteSpace and a default-built SetupNames give; the tests
 * share no state.
 */
#include <gtest/gtest.h>

#include "setup/SetupNames.h"
#include "setup/TextHelpers.h"

namespace setup {
namespace {

TEST(TextHelpers, ReplaceAllSearchesOnAfterEachReplacement) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    // In "aaa" the first two letters become "b" and the search resumes at the third, which gives
    // "ba". An empty pattern leaves the text as it is.
    const Case cases[] = {
        {"Are you sure you want to uninstall %PRODUCT%?", "%PRODUCT%", "Emulsor 5",
         "Are you sure you want to uninstall Emulsor 5?"},
        {"%1 and %1", "%1", "x", "x and x"},
        // The inserted text holds the pattern: it is not searched again.
        {"a%1b", "%1", "%1%1", "a%1%1b"},
        {"aaa", "aa", "b", "ba"},
        {"C:\\Program Files\\x", "\\", "\\\\", "C:\\\\Program Files\\\\x"},
        {"no match", "%PRODUCT%", "y", "no match"},
        {"keep", "", "y", "keep"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.expected) << c.text;
    }
}

TEST(TextHelpers, RemoveWhiteSpaceDropsTheCLocaleSpacesOnly) {
    EXPECT_EQ(RemoveWhiteSpace("Emulsor 5"), "Emulsor5");
    EXPECT_EQ(RemoveWhiteSpace(" \t\n\v\f\rA B\t"), "AB");
    // Multi-byte characters and a non-breaking space (not a C-locale space) stay intact.
    EXPECT_EQ(RemoveWhiteSpace("エ ム\xC2\xA0x"), "エム\xC2\xA0x");
}

TEST(SetupNames, HoldTheFixedNamesAndKeyPaths) {
    const SetupNames names;
    EXPECT_EQ(names.makerName, "Velmora");
    EXPECT_EQ(names.productName, "Emulsor 5");
    EXPECT_EQ(names.productNameCopy, "Emulsor 5");
    // These three keys nest: the installation key extends the product key, and the hosts key
    // extends the installation key.
    EXPECT_EQ(names.productKey, "Software\\Velmora\\Emulsor 5");
    EXPECT_EQ(names.installationKey, "Software\\Velmora\\Emulsor 5\\installation");
    EXPECT_EQ(names.hostsKey, "Software\\Velmora\\Emulsor 5\\installation\\hosts");
    EXPECT_EQ(names.editorKey, "SOFTWARE\\Adobe\\Photoshop");
    EXPECT_EQ(names.lighterEditorKey, "SOFTWARE\\Adobe\\Photoshop Elements");
    EXPECT_EQ(names.idFileName, "entityresolver.guid");
    EXPECT_EQ(names.serverPathValue, "ServerPath");
    EXPECT_EQ(names.program64Name, "emulsor");
    EXPECT_EQ(names.plugin64Name, "hostfilter.so");
}

}  // namespace
}  // namespace setup

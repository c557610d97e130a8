// The file names of new presets, the save folder and the tool-tip wrapping.

#include "PresetTestSupport.h"
#include "presets/SettingsManager.h"

namespace {

// Expected results trace the escaping. A slash becomes -5-, so "../../x" turns into "..-5-..-5-x"
// and stays one file name instead of climbing folders. The double space in " Warm  tone " becomes
// one underscore, while a single space survives. Only the name loses its outer spaces, and an
// empty category also drops the "__" separator.
TEST(PresetNaming, FileNamesEscapeCategoryAndTrimmedName) {
    struct Case {
        const char* category;
        const char* name;
        const char* file;
    };
    for (const Case& c : {Case{"My Look", " Warm  tone ", "My Look__Warm_tone.f1s"},
                          Case{"", "a/b: c?", "a-5-b-2- c-9-.f1s"}, Case{"C:", "x", "C-2-__x.f1s"},
                          Case{" Cat ", "it's", " Cat __it-10-s.f1s"},
                          Case{"..", "../../x", "..__..-5-..-5-x.f1s"}}) {
        EXPECT_EQ(SettingsManager::MakeSettingFileName(c.category, c.name), QString(c.file))
            << c.name;
    }
    // An empty subfolder, or one equal to the product folder, adds no level; "BW" does.
    EXPECT_EQ(SettingsManager::SaveFolder("c", "n", "/u", "Emulsor", "", false),
              QString("/u/Emulsor/"));
    EXPECT_EQ(SettingsManager::SaveFolder("c", "n", "/u", "Emulsor", "Emulsor", true),
              QString("/u/Emulsor/Recently Used/"));
    EXPECT_EQ(SettingsManager::MakeSettingPath("c", "n", "/u", "Emulsor", "BW", true),
              QString("/u/Emulsor/BW/Recently Used/c__n.f1s"));
}

// A break follows the word that carries a line past forty characters: four nine-letter words with
// their spaces reach 39, so the fifth triggers it. An existing newline restarts the count.
TEST(PresetNaming, DescriptionsWrapAfterFortyCharacters) {
    const QString nine = "abcdefghi";
    struct Case {
        QString text;
        QString wrapped;
    };
    for (const Case& c : {
             Case{QString(39, 'x'), QString(39, 'x')},
             Case{"a\n\nb", "a\n\n b"},
             Case{QStringList(5, nine).join(' '), QStringList(5, nine).join(' ') + " \n"},
             Case{QString(45, 'y') + " z", QString(45, 'y') + " \nz "},
             Case{"first line of text\nsecond line that runs on and on",
                  "first line of text\nsecond line that runs on and on "},
         }) {
        EXPECT_EQ(SettingsManager::WrapDescription(c.text), c.wrapped) << c.text.toStdString();
    }
}

}  // namespace

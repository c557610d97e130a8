// The section preset reference: its text form read and written back, the file it names and the
// names resolved from the factory presets the build staged.

#include "SectionTestSupport.h"
#include "model/ParameterRegistry.h"

namespace {

TEST(PresetReference, ParsesAndWritesItsText) {
    PresetTrees trees(true);
    struct Case {
        const char* folder;
        const char* text;
        int kind;
        const char* fileName;
        const char* shownName;  // after Parse; "" means unresolved
        int previousKind;
        const char* written;
    };
    const Case cases[] = {
        {"Focus", "Factory: -8-Off", 0, "-8-Off", "*Off", 3, "Factory: -8-Off"},
        {"Tone", "Factory: -8-Neutral", 0, "-8-Neutral", "*Neutral", 3, "Factory: -8-Neutral"},
        {"Focus", "Custom_Factory: Fine Detail", 2, "Fine Detail", "Fine Detail", 3,
         "Custom_Factory: Fine Detail"},
        {"Focus", "User: Warm__Soft", 1, "Warm__Soft", "Custom", 3, "User: Warm__Soft"},
        {"Focus", "Custom: Warm__Soft", 3, "Warm__Soft", "Custom", 3, "Custom: Warm__Soft"},
        // An unknown prefix is no preset at all; nothing after it is read.
        {"Focus", "factory: -8-Off", 3, "Custom", "Custom", 0, "Custom: Custom"},
        {"Focus", "Factory:-8-Off", 3, "Custom", "Custom", 0, "Custom: Custom"},
        {"Focus", "Preset: Fine Detail", 3, "Custom", "Custom", 0, "Custom: Custom"},
        {"Focus", "User:", 1, "", "Custom", 3, "User: "},
        {"Focus", "", 0, "", "", 3, "Factory: "},
        // Runs of blanks become single blanks; white space after the name one blank.
        {"Focus", "  Custom_Factory:   Fine \t  Detail  ", 2, "Fine Detail ", "Custom", 3,
         "Custom_Factory: Fine Detail "},
        // Shipped settings may hold an unescaped name: it is kept, and names no file.
        {"Tone", "Custom_Factory: *Off", 2, "*Off", "Custom", 3, "Custom_Factory: *Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PresetDescriptor reference;
        reference.Parse(c.folder, c.text);
        EXPECT_EQ(reference.kind(), c.kind);
        EXPECT_EQ(reference.fileName(), c.fileName);
        EXPECT_EQ(reference.shownName(), c.shownName);
        EXPECT_EQ(reference.category(), QString());
        EXPECT_EQ(reference.previousKind(), c.previousKind);
        EXPECT_EQ(reference.groupFolder(), c.folder);
        EXPECT_EQ(reference.ToString(), c.written);
        EXPECT_EQ(reference.Name(), QString(c.shownName).isEmpty() ? "Custom" : c.shownName);
    }
}

TEST(PresetReference, DefaultsAndKindsNameTheirFiles) {
    PresetTrees trees(true);
    const QString factory = trees.Context().FactorySettingsFolder();
    const QString user = trees.Context().UserSettingsFolder();

    PresetDescriptor focus;
    focus.Parse("Focus", ParameterRegistry::Instance().DefaultOf(Key::PRfo).toString());
    EXPECT_EQ(focus.ToString(), "Factory: -8-Off");
    EXPECT_EQ(focus.FilePath(), factory + "/Focus/-8-Off.f1s");
    EXPECT_EQ(focus.Name(), "*Off");

    PresetDescriptor changed;
    changed.Parse("Focus", "Custom_Factory: Fine Detail");
    EXPECT_EQ(changed.FilePath(), factory + "/Focus/Fine Detail.f1s");
    changed.Parse("Focus", "Custom: Mine__A");
    EXPECT_EQ(changed.FilePath(), user + "/Focus/Mine__A.f1s");

    // A kind that parsing never produces writes the bare name and names no file.
    PresetDescriptor odd(7, "Focus", "x");
    EXPECT_EQ(odd.ToString(), "x");
    EXPECT_EQ(odd.FilePath(), QString());
    EXPECT_EQ(odd.Name(), "Custom");
    EXPECT_TRUE(odd.IsCustom());

    // Turning Custom keeps the way back only the first time.
    PresetDescriptor fine;
    fine.Parse("Focus", "Factory: Fine Detail");
    fine.Set(3, "Focus", "Fine Detail", QString(), "Fine Detail");
    fine.Set(3, "Focus", "Custom", QString(), "*Off");
    EXPECT_EQ(fine.previousKind(), 0);
    EXPECT_EQ(fine.previousShownName(), "Fine Detail");
    EXPECT_EQ(fine.ToString(), "Custom: -8-Off");  // Set stores the name escaped
}

TEST(PresetReference, NamesFromOutsideStayInTheirFolder) {
    PresetTrees trees(true);
    const QString user = trees.Context().UserSettingsFolder();
    // A real preset outside the group folder that a crafted reference could reach.
    WriteFocusPreset(user + "/Emulsor/x.f1s", "Outside", QString(), {}, "Focus");
    WriteFocusPreset(user + "/Focus/a/b.f1s", "Below", QString(), {}, "Focus");
    for (const char* text :
         {"User: ../Emulsor/x", "User: a/b", "Custom: ../../x", "User: /etc/x"}) {
        SCOPED_TRACE(text);
        PresetDescriptor reference;
        reference.Parse("Focus", text);
        EXPECT_EQ(reference.FilePath(), QString());
        EXPECT_EQ(reference.Name(), "Custom");
        EXPECT_EQ(reference.ToString(), text);  // still written back unchanged
    }
}

}  // namespace

// File-safe names, section preset references, the settings roots and the
// containment of paths built from outside names.

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ModelTestSupport.h"
#include "model/PresetDescriptor.h"
#include "model/PresetNaming.h"
#include "model/SettingsFolders.h"
#include "model/TextureLayerList.h"

namespace {

// The last column of rows shows the rules at work: blanks are taken in pairs from the left, so
// three blanks give one underscore and a leftover blank. The result cannot be turned back, because
// a name that already holds "-5-" passes unchanged and looks the same as an escaped slash.
TEST(EscapeFileName, ReplacesInTheGivenOrder) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"*Off", "-8-Off"},
        {"a\\b:c<d>e/f|g\"h*i?j'k", "a-1-b-2-c-3-d-4-e-5-f-6-g-7-h-8-i-9-j-10-k"},
        {"two  blanks", "two_blanks"},
        {"three   blanks", "three_ blanks"},
        {"    ", "__"},
        {"one blank", "one blank"},
        {"-5- stays", "-5- stays"},
        {"..", ".."},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeFileName(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped))
            << c.text;
    }
}

// The number picks the prefix, 0 to 3 having one each, while 7 gives the bare name. The second
// argument does not show up in the text, and the name goes through the same replacement as file
// names, so "a/b" becomes "a-5-b".
TEST(PresetDescriptor, TextFormNamesKindAndFileSafeName) {
    EXPECT_EQ(PresetDescriptor(0, "Focus", "*Off").ToString(), QStringLiteral("Factory: -8-Off"));
    EXPECT_EQ(PresetDescriptor(1, "Grain", "Fine  Grain").ToString(),
              QStringLiteral("User: Fine_Grain"));
    EXPECT_EQ(PresetDescriptor(2, "Tone", "My Tone").ToString(),
              QStringLiteral("Custom_Factory: My Tone"));
    EXPECT_EQ(PresetDescriptor(3, "Tone", "a/b").ToString(), QStringLiteral("Custom: a-5-b"));
    EXPECT_EQ(PresetDescriptor(7, "Tone", "Bare").ToString(), QStringLiteral("Bare"));
    EXPECT_EQ(PresetDescriptor().ToString(), QStringLiteral("Custom: Custom"));
}

TEST(ResolveInsideFolder, RefusesPathsThatLeaveTheFolder) {
    const QString folder = QStringLiteral("/data/settings");
    EXPECT_EQ(ResolveInsideFolder(folder, "Emulsor/Portrait__Soft.f1s"),
              QStringLiteral("/data/settings/Emulsor/Portrait__Soft.f1s"));
    EXPECT_EQ(ResolveInsideFolder(folder + "/", "a/./b.f1s"),
              QStringLiteral("/data/settings/a/b.f1s"));
    // The last entry shares its leading text with the folder, so a plain prefix test without a
    // separator would let "/data/settings2" through. "." and "a/.." end at the folder itself,
    // which is refused as well.
    for (const char* bad :
         {"../x.f1s", "a/../../x.f1s", "/etc/passwd", "", ".", "a/..", "../settings2/x.f1s"}) {
        EXPECT_TRUE(ResolveInsideFolder(folder, QString::fromUtf8(bad)).isEmpty()) << bad;
    }
    EXPECT_TRUE(ResolveInsideFolder(folder, QString("a") + QChar(0) + "b").isEmpty());
    EXPECT_TRUE(ResolveInsideFolder(QString(), "x.f1s").isEmpty());  // no tree, no root

    // Escaped outside names never leave the folder.
    for (const char* hostile : {"../../etc/passwd", "..\\..\\boot", "/abs", "..", "a/../../b"}) {
        const QString name = QString::fromUtf8(hostile);
        // Escaping leaves ".." as it is, but joined with "__" and the extension it becomes
        // "..__...f1s", an ordinary file name and not a step upwards.
        const QString fileName = EscapeFileName(name + "__" + name + ".f1s");
        const QString path = ResolveInsideFolder(folder, "Emulsor/" + fileName);
        EXPECT_TRUE(path.startsWith(folder + "/Emulsor/"))
            << hostile << " -> " << path.toStdString();
        EXPECT_FALSE(fileName.contains('/'));
    }
}

TEST(SettingsFolders, RootsLieBelowTheDataFolders) {
    const QString factory = TestDataRoot() + "/Velmora/Emulsor 5";
    // The folder has to be gone first, since the empty root is expected only while it does not
    // exist; the second half then makes it and asks again.
    QDir(factory).removeRecursively();
    EXPECT_TRUE(FactorySettingsRoot().isEmpty());  // never created
    EXPECT_FALSE(QFileInfo::exists(factory));
    EXPECT_EQ(TextureLayerList().folder, QStringLiteral("/Textures/"));

    ASSERT_TRUE(QDir().mkpath(factory));
    EXPECT_EQ(FactorySettingsRoot(), QFileInfo(factory).absoluteFilePath());
    EXPECT_EQ(TextureLayerList().folder, QFileInfo(factory).absoluteFilePath() + "/Textures/");

    // Nothing in this test makes the user folder, yet it must exist once its root has been
    // returned, unlike the factory root.
    const QString user = UserSettingsRoot();
    ASSERT_FALSE(user.isEmpty());
    EXPECT_TRUE(user.endsWith(QStringLiteral("/Velmora/Emulsor 5")));
    EXPECT_TRUE(QFileInfo(user).isDir());
}

}  // namespace

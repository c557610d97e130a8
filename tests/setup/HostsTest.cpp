/*
 * Checks how editor records in the key store become hosts with a name, paths and a family, and
 * which of them detection lists. The fixture points the machine keys and the user data folder at a
 * temporary folder, so a test first writes records through Editor or Elements and then reads them
 * back through PhotoshopHost or DetectHosts. The version rule, the custom host and the preset
 * template need no records and are tested directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "setup/Hosts.h"
#include "setup/SetupHelpers.h"
#include "setup/TestResources.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

class Hosts : public ::testing::Test {
protected:
    Hosts()
        : machine_("EMULSOR_MACHINE_CONFIG", root_ / "machine"),
          userData_("XDG_DATA_HOME", root_ / "user") {}

    // An editor record: its plug-in folder exists unless `present` is false.
    std::string Editor(const std::string& version, const std::string& folderName, int view,
                       const std::string& application = "", bool present = true) {
        const std::string folder = root_ / folderName;
        if (present) {
            fs::create_directories(folder);
        }
        const std::string key = "SOFTWARE\\Adobe\\Photoshop\\" + version;
        // Both values go into the same view: the calls below pass 2 for a 64-bit record and 1 for
        // one in the 32-bit view.
        WriteRegistryString(platform::KeyRoot::kMachine, key, "PluginPath", folder, view);
        WriteRegistryString(platform::KeyRoot::kMachine, key, "ApplicationPath", application, view);
        return folder;
    }
    std::string Elements(const std::string& version, const std::string& folderName) {
        const std::string folder = root_ / folderName;
        fs::create_directories(folder);
        const std::string key = "SOFTWARE\\Adobe\\Photoshop Elements\\" + version;
        // Here PluginPath is a further key level below the version and the folder is stored inside
        // it, whereas Editor stores PluginPath as a value of the version key itself.
        WriteRegistryString(platform::KeyRoot::kMachine, key + "\\PluginPath", "", folder, 2);
        return folder;
    }

    // Has to stay the first member: members are built in declaration order, and both overrides
    // take their paths from it.
    TemporaryFolder root_;
    ScopedEnvironment machine_;
    ScopedEnvironment userData_;
};

// The cases put the lowest accepted number at 11 for the full edition (10.0 fails, 11.0 passes)
// and at 9 for the lighter one (8.0 fails, 9.0 passes). Text after the number doesn't matter, but
// a text that starts with letters, such as CS5, is refused.
TEST(HostVersions, LeadingNumberDecidesPerEdition) {
    const struct {
        const char* text;
        bool lighter;
        bool supported;
    } cases[] = {
        {"10.0", false, false}, {"11.0", false, true}, {"55.0", false, true},
        {"9.0", true, true},    {"8.0", true, false},  {"12.0 beta", false, true},
        {"CS5", false, false},  {"", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSupportedHostVersion(c.text, c.lighter), c.supported) << c.text;
    }
}

TEST_F(Hosts, NamesComeFromTheApplicationFolderOrAreComposed) {
    // The name is this path's last folder as written, so "(64 Bit)" keeps its capital B; composed
    // names end in "(64 bit)".
    Editor("12.0", "cs5", 2, "/opt/Adobe/Adobe Photoshop CS5 (64 Bit)/");
    Editor("55.0", "cs55", 2);
    Editor("60.0", "cs6", 2);
    // The last folder is x, yet the expected name is composed from the version: an application
    // path alone doesn't settle the name.
    Editor("11.0", "cs4", 2, "/x");
    const struct {
        const char* version;
        const char* name;
    } cases[] = {
        {"12.0", "Adobe Photoshop CS5 (64 Bit)"},
        {"55.0", "Adobe Photoshop CS5.5 (64 bit)"},
        {"60.0", "Adobe Photoshop CS6 (64 bit)"},
        {"11.0", "Adobe Photoshop CS4 (64 bit)"},
    };
    for (const auto& c : cases) {
        const PhotoshopHost host(std::string("SOFTWARE\\Adobe\\Photoshop\\") + c.version, true,
                                 false);
        EXPECT_EQ(host.DisplayName(), c.name);
        EXPECT_TRUE(host.IsPresent());
        EXPECT_EQ(host.GetInfo(InfoKey::Family), "Photoshop");
    }
    const PhotoshopHost cs5("SOFTWARE\\Adobe\\Photoshop\\12.0", true, false);
    // The program name is joined to the recorded path without doubling its trailing slash.
    EXPECT_EQ(cs5.GetPath(HostPathKind::Executable),
              "/opt/Adobe/Adobe Photoshop CS5 (64 Bit)/PhotoShop.exe");
    EXPECT_EQ(cs5.GetPath(HostPathKind::PresetFolder), "");

    Elements("10.0", "elements");
    const PhotoshopHost elements("SOFTWARE\\Adobe\\Photoshop Elements\\10.0", true, true);
    EXPECT_EQ(elements.DisplayName(), "Adobe Photoshop Elements 10.0 (64 bit)");
    EXPECT_EQ(elements.GetPath(HostPathKind::PluginFolder), root_ / "elements");
    EXPECT_EQ(elements.GetInfo(InfoKey::Family), "Elements");
}

TEST_F(Hosts, DetectionListsEachFolderOnceAndOnlyPresent64BitHosts) {
    const std::string shared = Editor("12.0", "shared", 2);
    Editor("12.0", "shared", 1);              // same folder in the 32-bit view
    Editor("13.0", "only32", 1);              // 32-bit only: no plug-ins for it
    Editor("11.0", "missing", 2, "", false);  // its folder does not exist
    Editor("10.0", "too-old", 2);
    const std::string second = Editor("60.0", "cs6", 2);
    const std::string elements = Elements("9.0", "elements");
    Elements("8.0", "elements-old");

    HostList hosts = DetectHosts();
    std::vector<std::string> folders;
    for (const auto& host : hosts) {
        folders.push_back(host->GetPath(HostPathKind::PluginFolder));
        EXPECT_TRUE(host->Is64Bit());
    }
    // Of the eight records three remain, and their order counts: the full edition's 12.0 and 60.0
    // first, then Elements 9.0.
    EXPECT_EQ(folders, (std::vector<std::string>{shared, second, elements}));

    // The photo manager is listed once its presets folder exists.
    fs::create_directories(root_ / "user/Adobe/Lightroom/External Editor Presets");
    // Detection has to look again here; a list kept from the first call would lack the folder just
    // made.
    hosts = DetectHosts();
    ASSERT_EQ(hosts.size(), 4u);
    EXPECT_EQ(hosts.back()->DisplayName(), "Adobe Lightroom");
    EXPECT_EQ(hosts.back()->GetPath(HostPathKind::PresetFolder),
              root_ / "user/Adobe/Lightroom/External Editor Presets");
    EXPECT_EQ(hosts.back()->GetPath(HostPathKind::PluginFolder), "");
    EXPECT_EQ(hosts.back()->GetInfo(InfoKey::Family), "Lightroom");
}

TEST_F(Hosts, CustomHostTakesItsFolderAndNamesItsBuild) {
    CustomHost host;
    EXPECT_EQ(host.DisplayName(), "Custom Install 32");
    host.Set64Bit(true);
    host.SetPath(HostPathKind::PluginFolder, "/srv/plugins");
    host.SetPath(HostPathKind::PresetFolder, "/ignored");
    EXPECT_EQ(host.DisplayName(), "Custom Install 64");
    EXPECT_EQ(host.GetPath(HostPathKind::PluginFolder), "/srv/plugins");
    EXPECT_EQ(host.GetPath(HostPathKind::PresetFolder), "");
    // Nothing in this test creates /srv/plugins, so a custom host counts as present without its
    // folder being made first.
    EXPECT_TRUE(host.IsPresent());
    EXPECT_EQ(host.GetInfo(InfoKey::Family), "Photoshop");
}

TEST(PresetTemplate, ElevenLinesWithTheColourSpaceFilledIn) {
    const std::string expected =
        "s = {\tid = \"$id$\",\n"
        "        internalName = \"$internalname$\",\n"
        "        title = \"$title$\",\n"
        "        type = \"ExternalEditor\",\n"
        "        value = {\n"
        "          externalEditingFormat = \"TIFF_None_16_sRGB\",\n"
        "          externalEditingFormat_dpi = 240,\n"
        "          externalEditorFullPath  = \"$fullpath$\",\n"
        "        },\n"
        "        version = 0,\n"
        "    }";
    // Ten line feeds make eleven lines, the last one unterminated. The names between dollar signs
    // are still unfilled; the comparison is exact, down to the tab in the first line.
    EXPECT_EQ(PresetTemplate(), expected);
    EXPECT_EQ(LightroomHost().GetInfo(InfoKey::PresetTemplate), expected);
}

}  // namespace
}  // namespace setup

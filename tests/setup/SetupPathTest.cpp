/*
 * Checks how SetupPath parses, edits and prints paths, using its public methods alone. A table of
 * texts goes through the constructor and comes back as components, the rooted and UNC flags and a
 * joined string. A second test edits one path step by step, so its expectations depend on the
 * calls made before them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/SetupPath.h"

namespace setup {
namespace {

struct PathCase {
    const char* text;
    std::vector<std::string> components;
    bool rooted;
    bool unc;
    const char* joined;
};

TEST(SetupPath, SplitsAtEitherSeparatorAndJoinsWithSlash) {
    // Exactly two leading separators mark a UNC path, while three make a plain rooted one. A drive
    // such as C: is an ordinary component and leaves Rooted() false.
    const PathCase cases[] = {
        {"C:\\Program Files\\\\Apps/",
         {"C:", "Program Files", "Apps"},
         false,
         false,
         "C:/Program Files/Apps"},
        {"\\\\server\\share\\dir", {"server", "share", "dir"}, true, true, "//server/share/dir"},
        {"///three/leading", {"three", "leading"}, true, false, "/three/leading"},
        {"/opt//Velmora/Emulsor 5/",
         {"opt", "Velmora", "Emulsor 5"},
         true,
         false,
         "/opt/Velmora/Emulsor 5"},
        {"imageformats/qjpeg.so",
         {"imageformats", "qjpeg.so"},
         false,
         false,
         "imageformats/qjpeg.so"},
        {"a/./../b", {"a", ".", "..", "b"}, false, false, "a/./../b"},
        {"/", {}, true, false, "/"},
        {"", {}, false, false, ""},
    };
    for (const PathCase& c : cases) {
        const SetupPath path(c.text);
        EXPECT_EQ(path.Components(), c.components) << c.text;
        EXPECT_EQ(path.Rooted(), c.rooted) << c.text;
        EXPECT_EQ(path.Unc(), c.unc) << c.text;
        EXPECT_EQ(path.ToString(), c.joined) << c.text;
        EXPECT_EQ(path.ToUtf8(), path.ToString());
    }
}

TEST(SetupPath, AppendAssignAndRemoveKeepTheirRules) {
    SetupPath path("/opt/Velmora");
    path.Append("");
    EXPECT_EQ(path.ToString(), "/opt/Velmora");
    // Two leading separators would make a newly built path UNC, but appended text contributes its
    // components alone.
    path.Append("\\\\Emulsor 5\\files.log");
    EXPECT_EQ(path.ToString(), "/opt/Velmora/Emulsor 5/files.log");
    EXPECT_FALSE(path.Unc());
    EXPECT_EQ(path.LastComponent(), "files.log");

    const SetupPath copy = path.Assign("relative/name");
    EXPECT_FALSE(path.Rooted());
    EXPECT_EQ(copy.ToString(), "relative/name");
    SetupPath network("//server/share");
    // Assign replaces the flags along with the components.
    network.Assign("x");
    EXPECT_FALSE(network.Unc());

    SetupPath empty;
    // Removing from an empty path changes nothing.
    empty.RemoveLast();
    EXPECT_EQ(empty.LastComponent(), "");
    EXPECT_EQ(empty.ToString(), "");
    path.RemoveLast();
    EXPECT_EQ(path.ToString(), "relative");
}

}  // namespace
}  // namespace setup

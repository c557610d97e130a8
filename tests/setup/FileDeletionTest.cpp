/*
 * Runs the deletion functions on real files in two temporary folders: one contains the allowed
 * root, the other a file that has to survive. The tests build a tree, call a function with the
 * roots it may work in, compare the result, 0 or an errno value, and then look at what is left on
 * disk. Links from the root into the other folder show whether a function follows them. The
 * fixture is built anew for each test, so they share no files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "setup/FileDeletion.h"
#include "setup/TestResources.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

class FileDeletion : public ::testing::Test {
protected:
    FileDeletion() {
        // Creates the root as well, as a parent of the deeper folders.
        fs::create_directories(Root() + "/plugins/deep/er");
        fs::create_directories(outside_ / "kept");
        WriteFileBytes(outside_ / "kept/precious.txt", "precious");
    }
    std::string Root() const { return folder_ / "root"; }

    TemporaryFolder folder_;
    TemporaryFolder outside_;
};

TEST_F(FileDeletion, EmptyParentsGoOnlyInsideTheRoot) {
    const std::string file = Root() + "/plugins/deep/er/plugin.so";
    WriteFileBytes(file, "x");
    WriteFileBytes(Root() + "/plugins/other.so", "y");
    // Removing a file needs write permission on its folder, not on the file, so a read-only plugin
    // must still go.
    chmod(file.c_str(), 0444);
    // "er" and then "deep" become empty and are removed; the climb stops at "plugins", which still
    // holds other.so.
    EXPECT_EQ(DeleteFileAndEmptyParents(file, {Root()}), 0);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(Root() + "/plugins/deep"));
    EXPECT_TRUE(Exists(Root() + "/plugins/other.so"));

    EXPECT_EQ(DeleteFileAndEmptyParents(Root() + "/plugins/other.so", {Root()}), 0);
    EXPECT_FALSE(Exists(Root() + "/plugins"));
    EXPECT_TRUE(fs::is_directory(Root()));  // the root itself stays
}

TEST_F(FileDeletion, PathsOutsideTheRootsAreRefused) {
    fs::create_directory_symlink(outside_.Path(), Root() + "/linked");
    fs::create_symlink(outside_ / "kept/precious.txt", Root() + "/link-to-file");
    // The path through "linked" begins with the root's own text, so comparing prefixes alone would
    // let it pass. The root itself and a relative path are refused with the same code.
    const std::string refused[] = {
        outside_ / "kept/precious.txt",
        Root() + "/../" + fs::path(outside_.Path()).filename().string() + "/kept/precious.txt",
        Root() + "/linked/kept/precious.txt",
        Root(),
        "relative/precious.txt",
    };
    for (const std::string& path : refused) {
        EXPECT_EQ(DeleteFileAndEmptyParents(path, {Root()}), EACCES) << path;
    }
    // Every absolute path lies below "/", so accepting it as a root would permit everything.
    EXPECT_EQ(DeleteFileAndEmptyParents(outside_ / "kept/precious.txt", {"/"}), EACCES);
    EXPECT_EQ(ReadFileBytes(outside_ / "kept/precious.txt"), "precious");

    // A link inside the root goes as itself; what it points at stays.
    EXPECT_EQ(DeleteFileAndEmptyParents(Root() + "/link-to-file", {Root()}), 0);
    EXPECT_FALSE(Exists(Root() + "/link-to-file"));
    EXPECT_EQ(ReadFileBytes(outside_ / "kept/precious.txt"), "precious");
}

TEST_F(FileDeletion, MatchingFilesAreCountedAndShortPathsRefused) {
    const std::string settings = Root() + "/plugins";
    WriteFileBytes(settings + "/a.F1S", "");
    WriteFileBytes(settings + "/b.f1s", "");
    WriteFileBytes(settings + "/.hidden.f1s", "");
    WriteFileBytes(settings + "/c.png", "");
    // Starting at 1 shows that the count is added to and not overwritten: 1 plus a.F1S and b.f1s
    // gives 3. The match ignores case and passes over the hidden file.
    int counter = 1;
    EXPECT_EQ(DeleteMatchingFiles(settings, "*.f1s", &counter), 0);
    EXPECT_EQ(counter, 3);
    EXPECT_TRUE(Exists(settings + "/.hidden.f1s"));
    EXPECT_TRUE(Exists(settings + "/c.png"));
    EXPECT_EQ(DeleteMatchingFiles(settings, "*.txt"), ENOENT);
    EXPECT_EQ(DeleteMatchingFiles("/a/b", "*"), EINVAL);
    EXPECT_EQ(DeleteMatchingFiles(settings, "deep"), EISDIR);  // folders are not deleted
}

TEST_F(FileDeletion, FactorySettingsFilesGoFromSubFoldersThatHoldThemAndTheUsersStay) {
    const std::string data = Root() + "/data";
    fs::create_directories(data + "/Grain/Further");
    fs::create_directories(data + "/Empty/Deeper");
    fs::create_directories(data + "/Tone");
    fs::create_directories(data + "/My Scans");
    // The file in the outer folder is listed under both its own path and its path through the
    // link. The predicate would accept either, so it survives only if the link is not followed.
    const std::vector<std::string> factory = {
        data + "/Grain/Fine.f1s",         data + "/Grain/Further/Coarse.f1s",
        data + "/Empty/Deeper/thumb.png", data + "/Top.f1s",
        data + "/Tone/Soft.f1s",          data + "/Linked/outside.f1s",
        outside_ / "outside.f1s",
    };
    for (const std::string& path : factory) {
        // The link is made only after the files are written, so this path cannot be written yet;
        // the same file is created by its real path.
        if (path.find("/Linked/") == std::string::npos) {
            WriteFileBytes(path, "");
        }
    }
    // The user's own files: a preset among the factory ones and a folder of scans.
    const std::vector<std::string> users = {data + "/Tone/My Own Preset.f1s",
                                            data + "/My Scans/scan.jpg",
                                            data + "/My Scans/notes.txt"};
    for (const std::string& path : users) {
        WriteFileBytes(path, "mine");
    }
    fs::create_directory_symlink(outside_.Path(), data + "/Linked");
    // Compares whole path strings, so it matches only if the function passes paths spelled the way
    // data is.
    const auto isFactory = [&](const std::string& path) {
        return std::find(factory.begin(), factory.end(), path) != factory.end();
    };
    // Grain holds a preset itself, so the search ends there. Empty holds no file of its own, so
    // the search goes on to Deeper.
    EXPECT_EQ(RemoveSettingsFiles(data, {Root()}, isFactory), 0);
    EXPECT_FALSE(Exists(data + "/Grain/Fine.f1s"));
    EXPECT_TRUE(Exists(data + "/Grain/Further/Coarse.f1s"));  // not descended into
    EXPECT_FALSE(Exists(data + "/Empty/Deeper"));             // descended, emptied, removed
    // A factory file too, but it lies in the data folder itself, and only sub-folders are cleared.
    EXPECT_TRUE(Exists(data + "/Top.f1s"));
    EXPECT_FALSE(Exists(data + "/Tone/Soft.f1s"));
    EXPECT_TRUE(Exists(outside_ / "outside.f1s"));
    for (const std::string& path : users) {
        EXPECT_EQ(ReadFileBytes(path), "mine") << path;
    }
}

TEST_F(FileDeletion, FolderTreeGoesWithoutFollowingLinks) {
    const std::string tree = Root() + "/tree";
    fs::create_directories(tree + "/sub");
    WriteFileBytes(tree + "/sub/file", "x");
    chmod((tree + "/sub/file").c_str(), 0444);
    // The link has to be removed as a link; following it would empty the outer folder.
    fs::create_directory_symlink(outside_.Path(), tree + "/sub/linked");
    EXPECT_EQ(DeleteFolderTree(tree, {Root()}), 0);
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(ReadFileBytes(outside_ / "kept/precious.txt"), "precious");

    fs::create_directory_symlink(outside_.Path(), Root() + "/link");
    // A link given as the tree is refused and stays, whereas DeleteFileAndEmptyParents removes a
    // link to a file.
    EXPECT_EQ(DeleteFolderTree(Root() + "/link", {Root()}), ENOTDIR);
    EXPECT_TRUE(Exists(Root() + "/link"));
    EXPECT_EQ(ReadFileBytes(outside_ / "kept/precious.txt"), "precious");
    EXPECT_EQ(DeleteFolderTree("/ab", {Root()}), EINVAL);
    // Neither a root itself nor a folder behind a link below it.
    EXPECT_EQ(DeleteFolderTree(Root(), {Root()}), EACCES);
    // Gives the folder behind the link a sub-folder, whose survival shows that the refused call
    // deleted nothing on its way.
    fs::create_directories(outside_ / "kept/sub");
    EXPECT_EQ(DeleteFolderTree(Root() + "/link/kept", {Root()}), ENOTDIR);
    EXPECT_TRUE(Exists(outside_ / "kept/sub"));
}

}  // namespace
}  // namespace setup

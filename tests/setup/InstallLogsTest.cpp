/*
 * Checks which folders an install run records as its own and how its logs are written.
 * CreateLoggedFolder makes folders below the context's roots, returns 0 or an errno value and
 * notes what it made in createdFolders; WriteInstallLogs then turns that list and writtenFiles
 * into directories.log and files.log. The context therefore has to be filled before the logs are
 * written, and the log folder has to exist by then.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "setup/InstallLogs.h"
#include "setup/TestResources.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

TEST(InstallLogs, CreatedFolderIsLoggedOnceAndNotItsParents) {
    TemporaryFolder root;
    InstallContext context;
    context.roots = {root.Path()};
    EXPECT_EQ(CreateLoggedFolder(context, root / "a/b/c"), 0);
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_EQ(CreateLoggedFolder(context, root / "a/b"), 0);  // already there
    // The first call also had to make a and a/b, but just the requested folder is noted; the
    // second call adds nothing.
    EXPECT_EQ(context.createdFolders, (std::vector<std::string>{root / "a/b/c"}));

    // A plain file where a folder should be fails, also as root.
    WriteFileBytes(root / "file", "x");
    EXPECT_EQ(CreateLoggedFolder(context, root / "file"), ENOTDIR);
    EXPECT_EQ(CreateLoggedFolder(context, root / "file/below"), ENOTDIR);
    EXPECT_EQ(context.createdFolders.size(), 1u);
}

TEST(InstallLogs, AFolderBehindALinkOrOutsideTheRootsIsNotMade) {
    TemporaryFolder root;
    TemporaryFolder outside;
    fs::create_directory_symlink(outside.Path(), root / "linked");
    InstallContext context;
    context.roots = {root.Path()};
    std::string message;
    EXPECT_EQ(CreateLoggedFolder(context, root / "linked/Velmora/Emulsor 5", &message), ELOOP);
    // The message names the link inside the root, not the folder it leads to.
    EXPECT_NE(message.find(root / "linked"), std::string::npos) << message;
    EXPECT_EQ(CreateLoggedFolder(context, outside / "elsewhere", &message), EACCES);
    // This path starts with the root's own text, but its two upward steps end beside the root, so
    // a plain prefix comparison would let it through.
    EXPECT_EQ(CreateLoggedFolder(context, root / "a/../../escaped", &message), EACCES);
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_TRUE(context.createdFolders.empty());
}

TEST(InstallLogs, LogsAreUtf8LinesEndedByCarriageReturnAndLineFeed) {
    TemporaryFolder root;
    ScopedEnvironment programs("EMULSOR_PROGRAMS_DIR", root.Path());
    InstallContext context;
    context.writtenFiles = {root / "写真/emulsor", root / "a b.txt"};
    context.createdFolders = {root / "写真"};
    WriteInstallLogs(context);
    EXPECT_EQ(ReadFileBytes(root / "files.log"), root / "写真/emulsor\r\n" + root / "a b.txt\r\n");
    EXPECT_EQ(ReadFileBytes(root / "directories.log"), root / "写真\r\n");

    // A run that created no folder keeps directories.log; files.log is always rewritten.
    InstallContext empty;
    WriteInstallLogs(empty);
    EXPECT_EQ(ReadFileBytes(root / "directories.log"), root / "写真\r\n");
    EXPECT_TRUE(Exists(root / "files.log"));
    EXPECT_EQ(ReadFileBytes(root / "files.log"), "");
    // No temporary or partly written file may stay beside the two logs.
    for (const auto& entry : fs::directory_iterator(root.Path())) {
        const std::string name = entry.path().filename();
        EXPECT_TRUE(name == "files.log" || name == "directories.log") << name;
    }
}

TEST(InstallLogs, MissingLogFolderWritesNothing) {
    TemporaryFolder root;
    ScopedEnvironment programs("EMULSOR_PROGRAMS_DIR", root / "missing");
    InstallContext context;
    context.writtenFiles = {"/x"};
    WriteInstallLogs(context);
    EXPECT_FALSE(Exists(root / "missing"));
}

}  // namespace
}  // namespace setup

// The file-backed key store: values round-trip with the characters its format escapes, keys stay
// inside their root, the two views are apart.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/KeyStore.h"

namespace {

class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("keystore-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(root_);
        setenv("EMULSOR_MACHINE_CONFIG", root_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("EMULSOR_MACHINE_CONFIG");
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
};

TEST_F(KeyStoreTest, ValuesRoundTripAndViewsAreApart) {
    using platform::KeyRoot;
    const std::string key = "Software\\Velmora\\Emulsor 5";
    const std::string tricky = "/opt/a=b\\c\nd";
    ASSERT_TRUE(platform::WriteKeyValue(KeyRoot::kMachine, key, "ServerPath", tricky));
    ASSERT_TRUE(platform::WriteKeyValue(KeyRoot::kMachine, key, "Odd=Name", "x"));
    EXPECT_EQ(platform::ReadKeyValue(KeyRoot::kMachine, key, "ServerPath"), tricky);
    EXPECT_EQ(platform::ReadKeyValue(KeyRoot::kMachine, key, "Odd=Name"), "x");
    EXPECT_FALSE(platform::ReadKeyValue(KeyRoot::kMachine, key, "Missing"));
    EXPECT_FALSE(
        platform::ReadKeyValue(KeyRoot::kMachine, key, "ServerPath", platform::KeyView::kWow32));
    EXPECT_TRUE(std::filesystem::exists(root_ / "native/Software/Velmora/Emulsor 5/values"));
}

TEST_F(KeyStoreTest, KeysThatWouldLeaveTheRootAreRefused) {
    using platform::KeyRoot;
    for (const std::string key :
         {"Software\\..\\..\\etc", "Software\\a/b", "Software\\\\x", ".", ""}) {
        EXPECT_FALSE(platform::WriteKeyValue(KeyRoot::kMachine, key, "v", "1")) << key;
        EXPECT_FALSE(platform::ReadKeyValue(KeyRoot::kMachine, key, "v")) << key;
    }
}

TEST_F(KeyStoreTest, KeysListAndDeleteWithoutLeavingTheRoot) {
    using platform::KeyRoot;
    const std::string uninstall = "Software\\Uninstall";
    ASSERT_TRUE(platform::WriteKeyValue(KeyRoot::kMachine, uninstall + "\\Emulsor 5", "b", "1"));
    ASSERT_TRUE(platform::WriteKeyValue(KeyRoot::kMachine, uninstall + "\\Emulsor 5", "a", "2"));
    ASSERT_TRUE(platform::WriteKeyValue(KeyRoot::kMachine, uninstall + "\\Other\\Deep", "v", "3"));
    ASSERT_TRUE(platform::WriteKeyValue(KeyRoot::kMachine, uninstall, "top", "4"));
    EXPECT_EQ(platform::ListKeyValueNames(KeyRoot::kMachine, uninstall + "\\Emulsor 5"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(platform::ListSubkeyNames(KeyRoot::kMachine, uninstall),
              (std::vector<std::string>{"Emulsor 5", "Other"}));
    EXPECT_TRUE(platform::ListSubkeyNames(KeyRoot::kMachine, "Missing").empty());

    EXPECT_TRUE(platform::DeleteKeyValue(KeyRoot::kMachine, uninstall + "\\Emulsor 5", "b"));
    EXPECT_TRUE(platform::DeleteKeyValue(KeyRoot::kMachine, uninstall + "\\Emulsor 5", "b"));
    EXPECT_EQ(platform::ListKeyValueNames(KeyRoot::kMachine, uninstall + "\\Emulsor 5"),
              (std::vector<std::string>{"a"}));

    // A link inside the store goes as a link; what it points at stays.
    const auto outside = root_ / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "precious") << "x";
    std::filesystem::create_directory_symlink(outside,
                                              root_ / "native/Software/Uninstall/Other/Link");
    EXPECT_EQ(platform::DeleteKeyTree(KeyRoot::kMachine, uninstall, "Other"), 0);
    EXPECT_TRUE(std::filesystem::exists(outside / "precious"));
    EXPECT_EQ(platform::ListSubkeyNames(KeyRoot::kMachine, uninstall),
              (std::vector<std::string>{"Emulsor 5"}));
    for (const std::string subkey : {"..", "a\\b", "a/b"}) {
        EXPECT_EQ(platform::DeleteKeyTree(KeyRoot::kMachine, uninstall, subkey), EINVAL) << subkey;
    }
    EXPECT_EQ(platform::DeleteKeyTree(KeyRoot::kMachine, "Missing", ""), ENOENT);
    // Everything below the key goes; the key stays.
    EXPECT_EQ(platform::DeleteKeyTree(KeyRoot::kMachine, uninstall, ""), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "native/Software/Uninstall"));
    EXPECT_TRUE(platform::ListSubkeyNames(KeyRoot::kMachine, uninstall).empty());
    EXPECT_TRUE(platform::ListKeyValueNames(KeyRoot::kMachine, uninstall).empty());
}

}  // namespace

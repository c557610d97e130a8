// The file-backed key store: values round-trip with the characters its format escapes, keys stay
// inside their root, the two views are apart.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace

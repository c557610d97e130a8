// The layers of the source tree: every quoted #include of a folder's sources names a header of
// the folder itself or of a folder below it. The order is the one the targets link in; tests,
// benchmarks and fuzz targets sit above everything and are not checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders from the bottom up; a folder may include folders of a lower rank, and never one of the
// same or a higher rank (other than itself).
const std::map<std::string, int>& LayerRanks() {
    static const std::map<std::string, int> ranks = {
        {"platform", 0},
        {"imaging/core", 1},
        {"hostlink/transport", 2},
        {"resources", 2},
        {"system", 3},
        {"model", 4},
        {"imaging/io", 5},
        {"imaging", 6},
        {"render", 7},
        {"film", 8},
        {"content", 9},
        {"app", 10},
        {"hostlink", 11},
        {"controls", 12},
        {"services", 14},
        {"presets", 12},
        {"preview", 13},
        {"sharing", 13},
        {"sectionpresets", 13},
        {"browser", 14},
        {"window", 15},
        {"hostfilter", 16},
        {"layerplug", 16},
        {"setup", 16},
        {"main", 17},
    };
    return ranks;
}

// The layer folder a relative path lies in: the longest folder of the table that is a prefix.
std::optional<std::string> LayerOf(const std::string& path) {
    std::optional<std::string> best;
    for (const auto& [folder, rank] : LayerRanks()) {
        (void)rank;
        const bool inside = path.size() > folder.size() &&
                            path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/';
        if (inside && (!best || folder.size() > best->size())) {
            best = folder;
        }
    }
    return best;
}

struct Violation {
    std::string file;
    int line;
    std::string include;
};

// Every include in the sources below `root` that runs upward or sideways.
std::vector<Violation> UpwardIncludes(const fs::path& root) {
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violation> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) {
            continue;
        }
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        const std::optional<std::string> layer = LayerOf(relative);
        if (!layer) {
            continue;  // tests, benchmarks, fuzz targets, build folders
        }
        std::ifstream in(entry.path());
        std::string text;
        int lineNumber = 0;
        while (std::getline(in, text)) {
            ++lineNumber;
            std::smatch match;
            if (!std::regex_search(text, match, includeLine)) {
                continue;
            }
            const std::string included = match[1].str();
            const std::optional<std::string> target = LayerOf(included);
            if (!target || *target == *layer) {
                continue;
            }
            if (LayerRanks().at(*target) >= LayerRanks().at(*layer)) {
                found.push_back({relative, lineNumber, included});
            }
        }
    }
    return found;
}

std::string Describe(const std::vector<Violation>& violations) {
    std::string text;
    for (const Violation& v : violations) {
        text += v.file + ":" + std::to_string(v.line) + " includes \"" + v.include + "\"\n";
    }
    return text;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace

TEST(Layering, NoFolderIncludesAFolderAboveIt) {
    const std::vector<Violation> violations = UpwardIncludes(EMULSOR_SOURCE_DIR);
    EXPECT_TRUE(violations.empty()) << Describe(violations);
}

TEST(Layering, APlantedUpwardIncludeIsFound) {
    const fs::path root = fs::temp_directory_path() / "emulsor-layering-test";
    fs::remove_all(root);
    Write(root / "model/Fine.h", "#include \"system/ProductInfo.h\"\n#include <vector>\n");
    Write(root / "imaging/Fine.cpp",
          "#include \"imaging/core/Image.h\"\n#include \"imaging/io/X.h\"\n");
    Write(root / "tests/Anything.cpp", "#include \"main/Whatever.h\"\n");
    EXPECT_TRUE(UpwardIncludes(root).empty()) << Describe(UpwardIncludes(root));

    Write(root / "render/Planted.h", "// planted\n  #  include \"app/EditorWindow.h\"\n");
    Write(root / "controls/Sideways.cpp", "#include \"services/Analytics.h\"\n");
    Write(root / "imaging/core/Up.h", "#include \"imaging/Blur.h\"\n");
    const std::vector<Violation> violations = UpwardIncludes(root);
    ASSERT_EQ(violations.size(), 3u) << Describe(violations);
    std::map<std::string, std::string> byFile;
    for (const Violation& v : violations) {
        byFile[v.file] = v.include;
    }
    EXPECT_EQ(byFile["render/Planted.h"], "app/EditorWindow.h");
    EXPECT_EQ(byFile["controls/Sideways.cpp"], "services/Analytics.h");
    EXPECT_EQ(byFile["imaging/core/Up.h"], "imaging/Blur.h");
    fs::remove_all(root);
}

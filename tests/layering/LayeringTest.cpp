// The layers of the source tree: every #include of a folder's sources names a header of the
// folder itself or of a folder below it, whether written in quotes or angle brackets, from the
// source root or relative to the including file. The order is the one the targets link in; tests,
// benchmarks and fuzz targets sit above everything and are not checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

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
        {"pluginui", 2},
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
        {"installer", 17},
        {"uninstall", 17},
        {"settingsviewer", 17},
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
    std::string include;  // as written
};

// A path below the root, or nothing when it leaves the root.
std::optional<std::string> InsideRoot(const fs::path& path) {
    const std::string text = path.lexically_normal().generic_string();
    if (path.is_absolute() || text == ".." || text.rfind("../", 0) == 0) {
        return std::nullopt;
    }
    return text;
}

// The file an include names, relative to `root`, found as the compiler finds it with the root on
// the include path: a quoted name beside the including file first (always there when it starts
// with ./ or ../), then below the root; a bracketed name only below the root.
std::optional<std::string> IncludedFile(const fs::path& root, const std::string& includer,
                                        const std::string& name, bool quoted) {
    if (quoted) {
        const fs::path beside = fs::path(includer).parent_path() / name;
        const bool relative = name.rfind("./", 0) == 0 || name.rfind("../", 0) == 0;
        if (relative || fs::exists(root / beside)) {
            return InsideRoot(beside);
        }
    }
    return InsideRoot(fs::path(name));
}

// Every include in the sources below `root` that runs upward or sideways.
std::vector<Violation> UpwardIncludes(const fs::path& root) {
    // Quotes or brackets, with spaces or block comments on the way.
    static const std::regex includeLine(
        R"re(^\s*#\s*include\s*(?:/\*.*?\*/\s*)*(?:"([^"]+)"|<([^>]+)>))re");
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
            const bool quoted = match[1].matched;
            const std::string included = quoted ? match[1].str() : match[2].str();
            const std::optional<std::string> file = IncludedFile(root, relative, included, quoted);
            const std::optional<std::string> target = file ? LayerOf(*file) : std::nullopt;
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
        text += v.file + ":" + std::to_string(v.line) + " includes " + v.include + "\n";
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

TEST(Layering, APlantedUpwardIncludeIsFoundInEveryForm) {
    const fs::path root =
        fs::temp_directory_path() / ("emulsor-layering-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    Write(root / "model/Fine.h", "#include \"system/ProductInfo.h\"\n#include <vector>\n");
    Write(root / "imaging/Fine.cpp",
          "#include \"imaging/core/Image.h\"\n#include \"imaging/io/X.h\"\n");
    Write(root / "imaging/io/Below.cpp",
          "#include \"../core/Image.h\"\n#include <imaging/core/Rect.h>\n#include <QString>\n");
    // A quoted name found beside the including file is that folder's own header.
    Write(root / "render/app/Local.h", "");
    Write(root / "render/Beside.cpp", "#include \"app/Local.h\"\n");
    Write(root / "tests/Anything.cpp", "#include \"main/Whatever.h\"\n#include <app/X.h>\n");
    EXPECT_TRUE(UpwardIncludes(root).empty()) << Describe(UpwardIncludes(root));

    const std::map<std::string, std::string> planted = {
        {"render/Planted.h", "// planted\n  #  include \"app/EditorWindow.h\"\n"},
        {"controls/Sideways.cpp", "#include \"services/Analytics.h\"\n"},
        {"imaging/core/Up.h", "#include \"imaging/Blur.h\"\n"},
        {"render/Bracketed.h", "#include <app/EditorWindow.h>\n"},
        {"model/Relative.cpp", "#include \"../window/EmulsorDialog.h\"\n"},
        {"imaging/core/Climbs.cpp", "#include \"../io/JpegCodec.h\"\n"},
        {"film/Wanders.cpp", "#include \"film/../preview/Preview.h\"\n"},
        {"system/Commented.h", "#include /* for the window */ <window/FilterWindow.h>\n"},
    };
    for (const auto& [file, text] : planted) {
        Write(root / file, text);
    }
    const std::vector<Violation> violations = UpwardIncludes(root);
    std::map<std::string, std::string> byFile;
    for (const Violation& v : violations) {
        byFile[v.file] = v.include;
    }
    EXPECT_EQ(violations.size(), planted.size()) << Describe(violations);
    const std::map<std::string, std::string> expected = {
        {"render/Planted.h", "app/EditorWindow.h"},
        {"controls/Sideways.cpp", "services/Analytics.h"},
        {"imaging/core/Up.h", "imaging/Blur.h"},
        {"render/Bracketed.h", "app/EditorWindow.h"},
        {"model/Relative.cpp", "../window/EmulsorDialog.h"},
        {"imaging/core/Climbs.cpp", "../io/JpegCodec.h"},
        {"film/Wanders.cpp", "film/../preview/Preview.h"},
        {"system/Commented.h", "window/FilterWindow.h"},
    };
    EXPECT_EQ(byFile, expected) << Describe(violations);
    fs::remove_all(root);
}

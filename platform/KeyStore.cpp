/*
 * Stores named texts under backslash-separated keys: a key is a folder, and its values lie in one
 * text file inside it. The functions taking a key first pass it to KeyFolder, which builds the
 * path or refuses the key. Changing a value reads the whole file into a map, edits the map and
 * replaces the file through WriteValues. Nothing here takes a lock, so callers changing the same
 * key at once have to order their calls themselves.
 */
#include "platform/KeyStore.h"

#include "platform/FolderContents.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace platform {
namespace {

// Makes an unset variable look like an empty one, so KeyStoreRoot needs a single test for its
// fallbacks.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The key's folder below the view, or nothing for a key that would leave it.
std::optional<std::string> KeyFolder(KeyRoot root, const std::string& key, KeyView view) {
    std::string folder = KeyStoreRoot(root) + (view == KeyView::kNative ? "/native" : "/wow32");
    std::string part;
    std::vector<std::string> parts;
    // Runs one step past the end so that the last part is stored too. The key "A\B" gives the
    // parts "A" and "B", and in the native view the folder root/native/A/B.
    for (std::size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(key[i]);
        }
    }
    for (const std::string& p : parts) {
        // An empty part comes from an empty key, a doubled backslash or one at either end. A NUL
        // is refused because c_str() would end the path there.
        if (p.empty() || p == "." || p == ".." || p.find('/') != std::string::npos ||
            p.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        folder += "/" + p;
    }
    return folder;
}

// Keeps each value on one line for ReadValues. Only names need "=" escaped, since the first
// unescaped one ends the name: name "a=b" with text "c=d" becomes a\=b=c=d.
std::string Escape(const std::string& text, bool name) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (name && c == '=') {
            out += "\\=";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Splits one line into its unescaped name and text; false for a line without "=".
bool ParseLine(const std::string& line, std::string& name, std::string& text) {
    name.clear();
    text.clear();
    bool inName = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            // Undoes Escape: "n" after a backslash is a line break, any other character stands for
            // itself. A lone backslash at the end of the line is kept.
            c = next == 'n' ? '\n' : next;
        } else if (c == '=' && inName) {
            inName = false;
            continue;
        }
        (inName ? name : text).push_back(c);
    }
    return !inName;
}

// A file that cannot be opened reads as no values, which lets WriteKeyValue start a new key. If a
// name occurs twice, the later line wins.
std::map<std::string, std::string> ReadValues(const std::string& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::string name;
        std::string text;
        if (ParseLine(line, name, text)) {
            values[name] = text;
        }
    }
    return values;
}

bool MakeFolders(const std::string& folder) {
    // Starts at 1 so that a leading "/" is not taken for an empty prefix: "/a/b" creates "/a",
    // then "/a/b".
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            const std::string prefix = folder.substr(0, i);
            if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

bool WriteValues(const std::string& file, const std::map<std::string, std::string>& values) {
    std::ostringstream text;
    for (const auto& [n, v] : values) {
        text << Escape(n, true) << '=' << Escape(v, false) << '\n';
    }
    // Lies in the same folder as the target because rename cannot cross file systems. The rename
    // replaces the file in one step, so a reader sees the old or the new content, never a part.
    std::string temporary = file + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // Readable by everyone, like the folder it lies in; written only by its owner.
    fchmod(fd, 0644);
    const std::string bytes = text.str();
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string KeyStoreRoot(KeyRoot root) {
    if (root == KeyRoot::kMachine) {
        const std::string configured = Environment("EMULSOR_MACHINE_CONFIG");
        // A configured path is used as it stands, with nothing appended.
        return configured.empty() ? std::string("/etc/xdg/Velmora") : configured;
    }
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty()) {
        config = Environment("HOME") + "/.config";
    }
    return config + "/Velmora/keys";
}

// A refused key, a missing file and a missing name all give nullopt; a stored empty text comes
// back as an empty string.
std::optional<std::string> ReadKeyValue(KeyRoot root, const std::string& key,
                                        const std::string& name, KeyView view) {
    const std::optional<std::string> folder = KeyFolder(root, key, view);
    if (!folder) {
        return std::nullopt;
    }
    const auto values = ReadValues(*folder + "/values");
    const auto found = values.find(name);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool WriteKeyValue(KeyRoot root, const std::string& key, const std::string& name,
                   const std::string& value, KeyView view) {
    const std::optional<std::string> folder = KeyFolder(root, key, view);
    if (!folder || !MakeFolders(*folder)) {
        return false;
    }
    const std::string file = *folder + "/values";
    // The file is replaced as a whole, so the other values have to be read first to survive.
    auto values = ReadValues(file);
    values[name] = value;
    return WriteValues(file, values);
}

std::vector<std::string> ListKeyValueNames(KeyRoot root, const std::string& key, KeyView view) {
    std::vector<std::string> names;
    if (const std::optional<std::string> folder = KeyFolder(root, key, view)) {
        // The names come out sorted, since ReadValues returns a map.
        for (const auto& [name, text] : ReadValues(*folder + "/values")) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> ListSubkeyNames(KeyRoot root, const std::string& key, KeyView view) {
    std::vector<std::string> names;
    const std::optional<std::string> folder = KeyFolder(root, key, view);
    const int fd =
        folder ? open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds, so after a failure it is
        // closed here.
        if (fd >= 0) {
            close(fd);
        }
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        struct stat info {};
        const std::string name = entry->d_name;
        // Subkeys are folders, so the values file is left out, and so is a link, even one to a
        // folder.
        if (name != "." && name != ".." &&
            fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode)) {
            names.push_back(name);
        }
    }
    closedir(listing);
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

bool DeleteKeyValue(KeyRoot root, const std::string& key, const std::string& name, KeyView view) {
    const std::optional<std::string> folder = KeyFolder(root, key, view);
    if (!folder) {
        return false;
    }
    const std::string file = *folder + "/values";
    auto values = ReadValues(file);
    // A name that is not there counts as deleted, and nothing is written.
    if (values.erase(name) == 0) {
        return true;
    }
    return WriteValues(file, values);
}

// Returns 0 or an errno value. With an empty subkey the key's contents go but its own folder
// stays; otherwise the subkey's folder is removed too.
int DeleteKeyTree(KeyRoot root, const std::string& key, const std::string& subkey, KeyView view) {
    const std::optional<std::string> folder = KeyFolder(root, key, view);
    if (!folder) {
        return EINVAL;
    }
    const int fd = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return ENOENT;
    }
    if (subkey.empty()) {
        // RemoveFolderContents closes fd, so it must not be closed again here.
        return RemoveFolderContents(fd);
    }
    // KeyFolder refuses parts such as ".." or "a/b" but accepts a backslash as a further level, so
    // that is tested separately: subkey has to be a single part.
    if (!KeyFolder(root, key + "\\" + subkey, view) || subkey.find('\\') != std::string::npos) {
        close(fd);
        return EINVAL;
    }
    const int below = openat(fd, subkey.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below < 0) {
        // Saved before close, which may change errno.
        const int error = errno;
        close(fd);
        return error;
    }
    int result = RemoveFolderContents(below);
    // The folder can go only once it is empty; an error from emptying it takes precedence over
    // this one.
    if (unlinkat(fd, subkey.c_str(), AT_REMOVEDIR) != 0 && result == 0) {
        result = errno;
    }
    close(fd);
    return result;
}

}  // namespace platform

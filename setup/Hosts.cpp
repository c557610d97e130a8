/*
 * Finds the programs that can receive plug-ins or presets and answers questions about them through
 * one interface. DetectHosts has AddEditorHosts walk the version keys of two editors; each
 * accepted version becomes a PhotoshopHost, which reads its folders while being constructed. A
 * host joins the list only when it is present and its plug-in folder is not listed yet.
 * LightroomHost looks for a presets folder in the user's data instead of a key. CustomHost is not
 * detected: its plug-in folder stays empty until SetPath supplies one.
 */
#include "setup/Hosts.h"

#include <cstdio>

#include "setup/SetupHelpers.h"
#include "setup/SetupPath.h"

namespace setup {

namespace {

// The leading decimal number of `text` (digits, optionally a point and more digits); false when
// the text does not begin with a digit.
bool LeadingNumber(const std::string& text, float& value) {
    std::size_t at = 0;
    double number = 0.0;
    // Reading stops at the first other character, so "11.0.1" yields 11.0 and the rest is ignored.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        number = number * 10.0 + (text[at] - '0');
        ++at;
    }
    if (at == 0) {
        // `value` is left untouched, so a caller's default survives.
        return false;
    }
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        // Each digit weighs a tenth of the one before: "13.25" becomes 13 + 2 * 0.1 + 5 * 0.01.
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            number += (text[at] - '0') * scale;
            scale /= 10.0;
        }
    }
    value = static_cast<float>(number);
    return true;
}

std::string Format(const char* format, double value) {
    // snprintf cuts longer results to 63 characters and the closing null.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

bool IsSupportedHostVersion(const std::string& text, bool lighterEdition) {
    float version = 0.0f;
    if (!LeadingNumber(text, version)) {
        return false;
    }
    // Comparing numbers matters here: as text, "9.0" would sort after "11.0".
    return lighterEdition ? version >= 9.0f : version >= 11.0f;
}

PhotoshopHost::PhotoshopHost(const std::string& versionKeyPath, bool is64Bit, bool lighterEdition)
    : lighterEdition_(lighterEdition) {
    // Must be set before ReadRegistry, which picks the registry view and the name's suffix from
    // it.
    record_.is64Bit = is64Bit;
    ReadRegistry(versionKeyPath);
}

void PhotoshopHost::ReadRegistry(const std::string& versionKeyPath) {
    const RegistryView view = record_.is64Bit ? 2 : 1;
    const SetupPath keyPath(versionKeyPath);
    // The version comes from the key's own name, so a key ending in "12.0" gives 12.0. A name
    // without a leading digit leaves it at 0.
    if (record_.version <= 0.0f) {
        LeadingNumber(keyPath.LastComponent(), record_.version);
    }
    // The lighter edition's folders are looked up in subkeys of the version key, the other
    // editor's as named values on the version key itself.
    if (lighterEdition_) {
        record_.pluginFolder = ReadMachineStringInView(versionKeyPath + "\\PluginPath", "", view);
        record_.applicationFolder =
            ReadMachineStringInView(versionKeyPath + "\\ApplicationPath", "", view);
    } else {
        record_.pluginFolder = ReadMachineStringInView(versionKeyPath, "PluginPath", view);
        record_.applicationFolder =
            ReadMachineStringInView(versionKeyPath, "ApplicationPath", view);
    }
    // The application folder's last component serves as the display name when it has at least six
    // characters; otherwise a name is put together from the key.
    if (record_.displayName.size() < 4) {
        std::string name = SetupPath(record_.applicationFolder).LastComponent();
        if (name.size() < 6) {
            // Dropping the version from a copy of the key path leaves the product's key name as
            // the last component.
            SetupPath family = keyPath;
            family.RemoveLast();
            std::string label;
            if (lighterEdition_) {
                label = Format(" %.1f", record_.version);
            } else if (record_.version > 12.0f) {
                label = " CS" + Format("%g", record_.version / 10.0);
            } else {
                // Version 11.0 becomes " CS4" and 12.0 becomes " CS5".
                label = " CS" + Format("%.0f", record_.version - 7.0);
            }
            // For "SOFTWARE\Adobe\Photoshop\12.0" in the 64-bit view this gives "Adobe Photoshop
            // CS5 (64 bit)".
            name = "Adobe " + family.LastComponent() + label + (record_.is64Bit ? " (64 bit)" : "");
        }
        record_.displayName = name;
    }
    // A recorded folder that no longer exists makes the host absent, and AddEditorHosts then drops
    // it.
    record_.present = record_.pluginFolder.size() >= 4 && PathExists(record_.pluginFolder);
}

std::string PhotoshopHost::GetInfo(InfoKey key) const {
    if (key == InfoKey::Family) {
        return lighterEdition_ ? "Elements" : "Photoshop";
    }
    return {};
}

std::string PhotoshopHost::GetPath(HostPathKind kind) const {
    if (kind == HostPathKind::PluginFolder) {
        return record_.pluginFolder;
    }
    if (kind == HostPathKind::Executable) {
        // Built from the recorded application folder alone; whether the program exists there is
        // not checked.
        SetupPath executable(record_.applicationFolder);
        executable.Append(lighterEdition_ ? "PhotoshopElementsEditor.exe" : "PhotoShop.exe");
        return executable.ToString();
    }
    return {};
}

LightroomHost::LightroomHost() {
    record_.displayName = "Adobe Lightroom";
    record_.is64Bit = IsWow64();
    SetupPath candidate(UserAppDataFolder());
    candidate.Append("Adobe/Lightroom/External Editor Presets");
    // The path is stored only when the folder exists, so an absent host answers PresetFolder with
    // an empty text.
    if (!candidate.Empty() && PathExists(candidate.ToString())) {
        presetsFolder_ = candidate.ToString();
        record_.present = true;
    }
}

std::string LightroomHost::GetInfo(InfoKey key) const {
    if (key == InfoKey::Family) {
        return "Lightroom";
    }
    if (key == InfoKey::PresetTemplate) {
        return PresetTemplate();
    }
    return {};
}

std::string LightroomHost::GetPath(HostPathKind kind) const {
    if (kind == HostPathKind::PresetFolder) {
        return presetsFolder_;
    }
    if (kind == HostPathKind::Executable) {
        // A bare file name, since this host records no application folder.
        return "Lightroom.exe";
    }
    return {};
}

CustomHost::CustomHost() {
    record_.displayName = "Custom Install";
}

std::string CustomHost::GetInfo(InfoKey key) const {
    // Answers with the image editor's family, so a picked folder counts as one of its hosts.
    return key == InfoKey::Family ? std::string("Photoshop") : std::string();
}

std::string CustomHost::DisplayName() const {
    // Worked out on each call, so it follows Set64Bit: "Custom Install 32" at first, "Custom
    // Install 64" after Set64Bit(true).
    return record_.displayName + (record_.is64Bit ? " 64" : " 32");
}

std::string CustomHost::GetPath(HostPathKind kind) const {
    if (kind == HostPathKind::PluginFolder) {
        return record_.pluginFolder;
    }
    if (kind == HostPathKind::Executable) {
        return "Photoshop.exe";
    }
    return {};
}

void CustomHost::SetPath(HostPathKind kind, const std::string& path) {
    // Paths of other kinds are ignored without notice.
    if (kind == HostPathKind::PluginFolder) {
        record_.pluginFolder = path;
    }
}

void AddEditorHosts(HostList& list, const std::string& parentKey, bool lighterEdition,
                    bool view64) {
    const std::vector<std::string> names =
        view64 ? ListMachineSubkeys64(parentKey) : ListMachineSubkeys32(parentKey);
    for (const std::string& name : names) {
        if (!IsSupportedHostVersion(name, lighterEdition)) {
            continue;
        }
        auto host =
            std::make_unique<PhotoshopHost>(parentKey + "\\" + name, view64, lighterEdition);
        const std::string folder = host->GetPath(HostPathKind::PluginFolder);
        bool listed = false;
        for (const auto& known : list) {
            // The folders are compared as exact text. The host already listed wins, so the order
            // of the AddEditorHosts calls decides which entry a shared folder gets.
            if (known->GetPath(HostPathKind::PluginFolder) == folder) {
                listed = true;
                break;
            }
        }
        if (!listed && host->IsPresent()) {
            list.push_back(std::move(host));
        }
    }
}

HostList DetectHosts() {
    HostList hosts;
    // The searches in the 32-bit view only matter for 32-bit plug-ins, which are not built:
    // a folder recorded in both views is listed once, as a 64-bit host, and one recorded only
    // in the 32-bit view is not listed.
    AddEditorHosts(hosts, "SOFTWARE\\Adobe\\Photoshop", false, true);
    // Runs second, so a folder recorded under both keys stays listed as the image editor's.
    AddEditorHosts(hosts, "SOFTWARE\\Adobe\\Photoshop Elements", true, true);
    auto photoManager = std::make_unique<LightroomHost>();
    if (photoManager->IsPresent()) {
        hosts.push_back(std::move(photoManager));
    }
    return hosts;
}

std::string PresetTemplate() {
    std::string text =
        "s = {\tid = \"$id$\",\n"
        "        internalName = \"$internalname$\",\n"
        "        title = \"$title$\",\n"
        "        type = \"ExternalEditor\",\n"
        "        value = {\n"
        "          externalEditingFormat = \"$colorspace$\",\n"
        "          externalEditingFormat_dpi = 240,\n"
        "          externalEditorFullPath  = \"$fullpath$\",\n"
        "        },\n"
        "        version = 0,\n"
        "    }";
    // Only the colour space is filled in here; $id$, $internalname$, $title$ and $fullpath$ remain
    // in the returned text.
    const std::string placeholder = "$colorspace$";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at)) {
        // The next search starts at the inserted text. The loop still ends, because that text does
        // not contain the placeholder.
        text.replace(at, placeholder.size(), "TIFF_None_16_sRGB");
    }
    return text;
}

}  // namespace setup

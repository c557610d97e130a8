#pragma once
// The hosts the installer puts the plug-ins into: image editors recorded in the machine key
// store, the photo manager (its external-editor presets folder under the per-user data folder)
// and a folder the user picks. Every host is read through the typed queries of InfoByKey and
// IVelmoraHost. Only 64-bit plug-ins exist, so an editor recorded only in the 32-bit view is
// not listed. Texts are UTF-8; nothing here throws.

#include <memory>
#include <string>
#include <vector>

namespace setup {

enum class InfoKey : int {
    PresetTemplate = 0,
    DesktopShortcut = 1,
    QuickLaunchShortcut = 2,
    StartMenuShortcut = 3,
    Family = 6,
};

enum class HostPathKind : int {
    PluginFolder = 0,
    PresetFolder = 3,
    Executable = 7,
};

class InfoByKey {
public:
    virtual ~InfoByKey() = default;
    // Empty for a key the object does not know.
    virtual std::string GetInfo(InfoKey key) const = 0;
    virtual void SetInfo(InfoKey key, const std::string& text) = 0;
};

class IVelmoraHost : public InfoByKey {
public:
    virtual bool IsPresent() const = 0;
    virtual bool Is64Bit() const = 0;
    virtual std::string DisplayName() const = 0;
    virtual std::string GetPath(HostPathKind kind) const = 0;
    virtual void SetPath(HostPathKind kind, const std::string& path) = 0;
};

struct HostRecord {
    std::string displayName;
    std::string pluginFolder;
    std::string applicationFolder;
    bool is64Bit = false;
    bool present = false;
    float version = 0.0f;
};

class PhotoshopHost : public IVelmoraHost {
public:
    // Reads the host from the version key `versionKeyPath` (e.g. "SOFTWARE\Adobe\Photoshop\12.0")
    // in the 64-bit view when `is64Bit`, else in the 32-bit view.
    PhotoshopHost(const std::string& versionKeyPath, bool is64Bit, bool lighterEdition);

    std::string GetInfo(InfoKey key) const override;
    void SetInfo(InfoKey, const std::string&) override {}
    bool IsPresent() const override { return record_.present; }
    bool Is64Bit() const override { return record_.is64Bit; }
    std::string DisplayName() const override { return record_.displayName; }
    std::string GetPath(HostPathKind kind) const override;
    void SetPath(HostPathKind, const std::string&) override {}

    float Version() const { return record_.version; }

private:
    void ReadRegistry(const std::string& versionKeyPath);

    HostRecord record_;
    bool lighterEdition_;
};

class LightroomHost : public IVelmoraHost {
public:
    LightroomHost();

    std::string GetInfo(InfoKey key) const override;
    void SetInfo(InfoKey, const std::string&) override {}
    bool IsPresent() const override { return record_.present; }
    bool Is64Bit() const override { return record_.is64Bit; }
    std::string DisplayName() const override { return record_.displayName; }
    std::string GetPath(HostPathKind kind) const override;
    void SetPath(HostPathKind, const std::string&) override {}

private:
    HostRecord record_;
    std::string presetsFolder_;
};

class CustomHost : public IVelmoraHost {
public:
    CustomHost();

    std::string GetInfo(InfoKey key) const override;
    void SetInfo(InfoKey, const std::string&) override {}
    bool IsPresent() const override { return true; }
    bool Is64Bit() const override { return record_.is64Bit; }
    std::string DisplayName() const override;
    std::string GetPath(HostPathKind kind) const override;
    void SetPath(HostPathKind kind, const std::string& path) override;

    void Set64Bit(bool is64Bit) { record_.is64Bit = is64Bit; }

private:
    HostRecord record_;
};

using HostList = std::vector<std::unique_ptr<IVelmoraHost>>;

// Every host found, in the order of detection: the image editor, the lighter edition, the
// photo manager.
HostList DetectHosts();

// Appends the present hosts below `parentKey` in one view; a plug-in folder already listed is
// not listed again.
void AddEditorHosts(HostList& list, const std::string& parentKey, bool lighterEdition, bool view64);

// The leading decimal number of `text`: at least 11.0 for the image editor, 9.0 for the
// lighter edition.
bool IsSupportedHostVersion(const std::string& text, bool lighterEdition);

// The photo manager's external-editor preset template with its colour space filled in.
std::string PresetTemplate();

}  // namespace setup

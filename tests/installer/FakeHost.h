#pragma once
// A detected host for the wizard's tests and screenshots: a name, an executable and a plug-in
// folder of the caller's own.

#include <string>
#include <utility>

#include "setup/Hosts.h"

namespace installer {

// A host as the detection would list it, with a plug-in folder and an executable of its own.
class FakeHost : public setup::IVelmoraHost {
public:
    FakeHost(std::string name, std::string executable, std::string pluginFolder)
        : name_(std::move(name)),
          executable_(std::move(executable)),
          pluginFolder_(std::move(pluginFolder)) {}
    std::string GetInfo(setup::InfoKey key) const override {
        return key == setup::InfoKey::Family ? name_ : std::string();
    }
    void SetInfo(setup::InfoKey, const std::string&) override {}
    bool IsPresent() const override { return true; }
    bool Is64Bit() const override { return true; }
    std::string DisplayName() const override { return name_; }
    std::string GetPath(setup::HostPathKind kind) const override {
        if (kind == setup::HostPathKind::PluginFolder) {
            return pluginFolder_;
        }
        return kind == setup::HostPathKind::Executable ? executable_ : std::string();
    }
    void SetPath(setup::HostPathKind, const std::string&) override {}

private:
    std::string name_;
    std::string executable_;
    std::string pluginFolder_;
};

}  // namespace installer

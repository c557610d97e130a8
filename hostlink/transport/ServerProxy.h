#pragma once
// The plug-in's end of the link. It draws the link name, creates its own
// channel (drawing again while a name is taken), has the server started by
// the launch hook, pings it and opens the server's channel; it serves the
// server's requests in its request loop.

#include <functional>
#include <memory>
#include <string>

#include "hostlink/transport/ProxyBase.h"

class ServerProxy : public ProxyBase {
public:
    // Starts the server for (link name, own process id) and returns it; a
    // child of ours is watched through a pidfd. Throws when it cannot.
    using LaunchHook =
        std::function<std::shared_ptr<PeerProcess>(const std::string& linkName, int ownId)>;

    ServerProxy();
    ~ServerProxy() override;

    void SetLaunchHook(LaunchHook hook) { launchServer_ = std::move(hook); }
    const std::string& LinkName() const { return linkName_; }
    int ServerProcessId() const { return peerProcessId_; }

    void Connect();
    bool Reconnect(const std::string& linkName, int serverProcessId);

    void SendQuit();
    void SendKeepAlive();
    void SendRaiseWindow();

    bool ServeOneRequest();
    virtual void RunRequestLoop();

protected:
    bool running_ = false;

private:
    void Ping();

    LaunchHook launchServer_;
};

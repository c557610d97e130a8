#pragma once
// The plug-in's end of the link. It draws the link name, creates its own
// channel (drawing again while a name is taken), has the server started by
// the launch hook, pings it and opens the server's channel; it serves the
// server's requests in its request loop. A server that ends because the names
// of its channel are taken (kLinkNameTakenExitCode) is replaced by another on
// a new link.
//
// A server killed outright leaves its channel and blocks; once this end has
// seen the server's process end it removes them (when it lets go of the link,
// and when a re-attach finds the kept server gone, together with the own
// channel it had handed to that server).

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

    // When the server's process has ended: unlinks what it made (and could not remove).
    // True when it had ended.
    bool RemoveWhatAnEndedServerLeft();

private:
    void Ping();
    // One server on the current link; false when that server ended because its channel's names
    // were taken.
    bool ConnectOnce();

    LaunchHook launchServer_;
};

#include "hostlink/transport/ClientProxy.h"

#include <cstdint>

#include "hostlink/transport/LinkNames.h"
#include "platform/ProcessInfo.h"

ClientProxy::ClientProxy(const std::string& linkName, int clientProcessId) {
    peerProcessId_ = clientProcessId;
    linkName_ = linkName;
    incoming_ =
        std::make_shared<ProxyChannel>(MakeRequestQueueName(linkName, clientProcessId),
                                       MakeResponseQueueName(linkName, clientProcessId), false);
    const int own = platform::CurrentProcessId();
    try {
        outgoing_ = std::make_shared<ProxyChannel>(MakeRequestQueueName(linkName, own),
                                                   MakeResponseQueueName(linkName, own), true);
    } catch (const std::exception&) {
        // What this end made of the channel is gone again; whatever is still there under its
        // names is someone else's, and is left alone.
        if (ChannelNamesTaken(linkName, own)) {
            throw LinkNameTakenException();
        }
        throw;
    }
    // The plug-in quits the session; a request it no longer answers must not hold this end.
    watchesPeerQuit_ = true;
    RegisterHandler(Selector::Ping, [this](const msgBase* message) { ReplyAlive(message); });
}

ClientProxy::~ClientProxy() = default;

void ClientProxy::ReplyAlive(const msgBase*) {
    const msgPingResponse pingResponse;
    SendResponse(&pingResponse, sizeof pingResponse);
}

#pragma once
// The program's end of the link: it opens the plug-in's channel (which must
// exist) and creates its own under its process id, and answers the ping.
// When a name of its own channel is taken it raises LinkNameTakenException:
// the plug-in, which computes that name too, then starts over (LinkNames.h).

#include <string>

#include "hostlink/transport/ProxyBase.h"

class ClientProxy : public ProxyBase {
public:
    ClientProxy(const std::string& linkName, int clientProcessId);
    ~ClientProxy() override;

    // Selector 0: replies {1}.
    void ReplyAlive(const msgBase* message);
};

#pragma once
// The plug-in's end with its protected parts opened up for the tests, and
// the check that a link's objects are gone.

#include <sys/stat.h>

#include <string>

#include "hostlink/transport/ProxyChannel.h"
#include "hostlink/transport/ServerProxy.h"
#include "platform/ObjectNames.h"

class TestPlugin : public ServerProxy {
public:
    void SetLinkName(const std::string& name) { linkName_ = name; }
    void Stop() { running_ = false; }
};

// The names of one channel's objects that still exist, blank-separated.
inline std::string ChannelObjectsLeft(const std::string& linkName, int processId) {
    std::string left;
    for (const std::string& ring :
         {MakeRequestQueueName(linkName, processId), MakeResponseQueueName(linkName, processId)}) {
        for (const char* part :
             {"", "_mutex", "_sentCond", "_sentCond_signalEvent", "_sentCond_waitersCountLock",
              "_receivedCond", "_receivedCond_signalEvent", "_receivedCond_waitersCountLock"}) {
            const std::string path = "/dev/shm" + platform::PerUserObjectPrefix() + ring + part;
            struct stat info {};
            if (stat(path.c_str(), &info) == 0) {
                left += (left.empty() ? "" : " ") + ring + part;
            }
        }
    }
    return left;
}

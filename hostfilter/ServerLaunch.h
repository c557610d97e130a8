#pragma once
// Finding and starting the program in server mode. The program is found through the symbolic
// link "<maker> <product> <version>.lnk" beside the plug-in's own file, else through the machine
// key store's value "ServerPath"; it is started with an argument vector (never a shell) as our
// child, watched through a pidfd and reaped once it ends.

#include <memory>
#include <string>

#include "hostlink/transport/ProxyBase.h"

std::string FindServerPath();
// Throws std::runtime_error " Unable to launch server at <path>\nError : <code>".
std::shared_ptr<PeerProcess> LaunchServer(const std::string& linkName, int ownProcessId);
// Reaps the servers we started that have ended; never touches other children of the host.
void ReapEndedServers();

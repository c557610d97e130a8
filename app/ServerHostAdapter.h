#pragma once
// The hook through which the program's composition root (main/) installs the image source of
// server mode: the application makes it from the link name and the plug-in's process id given
// on the command line. The source lives in a folder above the application, which never names
// its class. Without an installed factory the program cannot serve the plug-in.
// GUI thread only.

#include <QString>
#include <functional>

class IHostAdapter;

// Makes the server-mode image source (owned by the caller); may throw the link's errors.
using ServerHostAdapterFactory =
    std::function<IHostAdapter*(const QString& linkName, qint32 clientProcessId)>;

// Installs the factory (an empty one removes it).
void SetServerHostAdapterFactory(ServerHostAdapterFactory factory);
// The installed factory; empty until one is installed.
const ServerHostAdapterFactory& CurrentServerHostAdapterFactory();

// What ends the server-mode session when a failure leaves an event handler (a link error met
// while the window draws or a timer fires): nothing may pass through the event loop, so the
// application hands the failure here. The image source installs it while it lives; an empty
// one removes it.
void SetServerSessionFailureHandler(std::function<void()> handler);
// Calls the installed handler; false when none is installed.
bool EndServerSessionAfterFailure();

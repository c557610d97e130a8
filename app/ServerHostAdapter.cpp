/*
 * Keeps two replaceable callbacks for the process, one that makes the server-mode image source and
 * one that ends its session after a failure.
 */
#include "app/ServerHostAdapter.h"

#include <utility>

namespace {

// A function-local static is built on first use, so installing works even during static
// initialisation. The failure handler is kept the same way.
ServerHostAdapterFactory& InstalledServerFactory() {
    static ServerHostAdapterFactory factory;
    return factory;
}

std::function<void()>& InstalledFailureHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void SetServerHostAdapterFactory(ServerHostAdapterFactory factory) {
    InstalledServerFactory() = std::move(factory);
}

const ServerHostAdapterFactory& CurrentServerHostAdapterFactory() {
    return InstalledServerFactory();
}

void SetServerSessionFailureHandler(std::function<void()> handler) {
    InstalledFailureHandler() = std::move(handler);
}

bool EndServerSessionAfterFailure() {
    // A copy: the handler may remove itself.
    const std::function<void()> handler = InstalledFailureHandler();
    if (!handler) {
        return false;
    }
    handler();
    return true;
}

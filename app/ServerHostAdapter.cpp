#include "app/ServerHostAdapter.h"

#include <utility>

namespace {

ServerHostAdapterFactory& InstalledServerFactory() {
    static ServerHostAdapterFactory factory;
    return factory;
}

}  // namespace

void SetServerHostAdapterFactory(ServerHostAdapterFactory factory) {
    InstalledServerFactory() = std::move(factory);
}

const ServerHostAdapterFactory& CurrentServerHostAdapterFactory() {
    return InstalledServerFactory();
}

#pragma once
// Opening the program's shared blocks by the names its messages carry.

#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/MessageCatalogue.h"

// Opens `name` into block unless it already maps it and nothing asks for a fresh open; false
// for a name without its end or an empty one. Throws InterProcessException when the block
// cannot be opened.
inline bool AttachNamedBlock(IPCMemoryBuffer& block, const WireName& name, bool reopen) {
    const std::optional<std::string> text = name.Text();
    if (!text || text->empty()) {
        return false;
    }
    if (reopen || block.Name() != *text) {
        block.Attach(*text);
    }
    return true;
}

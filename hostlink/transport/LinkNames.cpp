/*
 * Builds the names of a link's shared objects, tests whether a channel's names are taken, and
 * unlinks what an ended process left. The channel test and the channel removal walk the same list
 * from ChannelObjectNames, so they cover the same objects. Block names come from the suffix
 * functions, and the removal functions must recognise every form those can produce, the random
 * ones included. A change to a name's form therefore has to be made on both sides.
 */
#include "hostlink/transport/LinkNames.h"

#include <sys/random.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "hostlink/transport/ProxyChannel.h"
#include "hostlink/transport/SharedSync.h"
#include "platform/SharedMemoryBlock.h"

namespace {

std::uint32_t RandomValue() {
    std::uint32_t value = 0;
    // A failed or short read falls back to the low 32 bits of the steady clock, so callers get a
    // number in every case.
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        value =
            static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return value;
}

}  // namespace

std::string DrawRandomNamePart() {
    // The mask keeps the low 15 bits: 40000 becomes 7232.
    return std::to_string(RandomValue() & 0x7fff);
}

std::string PluginParameterBlockSuffix(int pluginProcessId, int draw) {
    const std::string id = std::to_string(pluginProcessId);
    // All 32 bits: nobody can take every name a block may draw.
    return draw == 0 ? id : id + "_" + std::to_string(RandomValue());
}

std::string ServerBlockSuffix(const std::string& linkName, int serverProcessId, int draw) {
    const std::string tail = "_" + std::to_string(serverProcessId) + "_";
    if (draw == 0) {
        return linkName + tail;
    }
    // Eight digits and the terminating null. The zero padding fixes the width that
    // RemoveServerBlocks tests for: the value 42 and process 7 give "0000002a_7_".
    char random[9];
    std::snprintf(random, sizeof random, "%08x", static_cast<unsigned>(RandomValue()));
    return random + tail;
}

bool ChannelNamesTaken(const std::string& linkName, int processId) {
    for (const std::string& name : ChannelObjectNames(linkName, processId)) {
        struct stat info {};
        // lstat examines the entry itself, so a symbolic link counts as taken even when its target
        // does not exist.
        if (lstat(platform::SharedMemoryPath(transport_detail::ObjectName(name)).c_str(), &info) ==
            0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ChannelObjectNames(const std::string& linkName, int processId) {
    std::vector<std::string> names;
    // Two rings with eight parts each give sixteen names; the empty part stands for the ring's own
    // block. An object missing from this list would be neither tested for nor removed.
    for (const std::string& ring :
         {MakeRequestQueueName(linkName, processId), MakeResponseQueueName(linkName, processId)}) {
        for (const char* part :
             {"", "_mutex", "_sentCond", "_sentCond_signalEvent", "_sentCond_waitersCountLock",
              "_receivedCond", "_receivedCond_signalEvent", "_receivedCond_waitersCountLock"}) {
            names.push_back(ring + part);
        }
    }
    return names;
}

void RemoveChannelObjects(const std::string& linkName, int processId) {
    for (const std::string& name : ChannelObjectNames(linkName, processId)) {
        platform::SharedMemoryBlock::Unlink(transport_detail::ObjectName(name));
    }
}

void RemoveServerBlocks(const std::string& linkName, int serverProcessId) {
    if (serverProcessId <= 0) {
        return;
    }
    const std::string suffix = ServerBlockSuffix(linkName, serverProcessId);
    // The random part of a redrawn name: eight hexadecimal digits before "_<program id>_".
    const std::string tail = "_" + std::to_string(serverProcessId) + "_";
    const auto redrawn = [&tail](const std::string& rest, bool numbered) {
        // For process 7, "0000002a_7_3" passes as a numbered name: the first character that is no
        // hex digit is at position 8, "_7_" follows, and "3" remains. The length test comes first
        // because compare and substr throw when the position lies past the end. The closing "_" of
        // the tail keeps process 77 from matching.
        if (rest.size() < 8 + tail.size() || rest.find_first_not_of("0123456789abcdef") != 8 ||
            rest.compare(8, tail.size(), tail) != 0) {
            return false;
        }
        const std::string number = rest.substr(8 + tail.size());
        return numbered
                   ? !number.empty() && number.find_first_not_of("0123456789") == std::string::npos
                   : number.empty();
    };
    // Names of the first draw can be rebuilt from the link and the id. Redrawn ones cannot, so
    // they are found by their shape.
    for (const char* prefix : kServerNumberedBlocks) {
        platform::SharedMemoryBlock::UnlinkNumbered(transport_detail::ObjectName(prefix + suffix));
        platform::SharedMemoryBlock::UnlinkMatching(
            transport_detail::ObjectName(prefix),
            [&redrawn](const std::string& rest) { return redrawn(rest, true); });
    }
    platform::SharedMemoryBlock::Unlink(
        transport_detail::ObjectName(kServerConversionBlock + suffix));
    platform::SharedMemoryBlock::UnlinkMatching(
        transport_detail::ObjectName(kServerConversionBlock),
        [&redrawn](const std::string& rest) { return redrawn(rest, false); });
}

void RemovePluginBlocks(int pluginProcessId) {
    if (pluginProcessId <= 0) {
        return;
    }
    const std::string id = std::to_string(pluginProcessId);
    for (const char* prefix : kPluginParameterBlocks) {
        // This name is removed exactly, not by a digit pattern: for process 123, "GetParams123"
        // followed by digits would also match "GetParams12340", which belongs to process 1234.
        platform::SharedMemoryBlock::Unlink(transport_detail::ObjectName(prefix + id + "0"));
        // The ones with a random part: the digits after the "_" are the random part and the
        // running number.
        platform::SharedMemoryBlock::UnlinkNumbered(
            transport_detail::ObjectName(prefix + id + "_"));
    }
}

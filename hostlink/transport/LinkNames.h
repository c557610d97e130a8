#pragma once
// The names of a link's shared objects as both ends make them, and their removal by the end
// that outlives its peer: a process killed outright cannot unlink what it made, so the survivor,
// which knows every name of the link, removes them once it has seen the peer's process end.
//
// A channel is named after the link and its process (ProxyChannel.h): two rings, each with its
// block, mutex and two conditions of three objects. The program's own blocks carry the link
// name, its process id and, for the growing ones, a running number:
// prefix + link + "_" + program id + "_" + number. Logical names; see SharedSync.h for the
// objects' names.
//
// Both ends compute the program's channel name from the link and the program's id, so a taken
// one cannot be replaced by a name the plug-in would not know: the program then ends with
// kLinkNameTakenExitCode, and the plug-in starts another program on a new link.

#include <string>
#include <vector>

#include "hostlink/transport/InterProcessException.h"

// The exit code of a program whose channel names were taken before it could make them.
inline constexpr int kLinkNameTakenExitCode = 75;

// Raised when an object of this process's own channel exists already (left by a crashed run
// whose process id came back, or made by anyone else).
class LinkNameTakenException : public InterProcessException {
public:
    LinkNameTakenException() : InterProcessException("IPC cannot create file mapping") {}
};

// True when any object of the channel of `processId` on the link exists.
bool ChannelNamesTaken(const std::string& linkName, int processId);

// What the program's blocks carry after their prefix: "<link>_<program id>_" at the first draw.
// A name that is taken is never adopted: every later draw puts a random 32-bit part, as eight
// hexadecimal digits, in place of the link, "<random>_<program id>_", so the longest name with a
// running number below 1000 still fits a message's name field. The block names travel in the
// messages, so the plug-in follows whichever was made.
std::string ServerBlockSuffix(const std::string& linkName, int serverProcessId, int draw = 0);

// The program's numbered blocks: result and source pixels, colour conversions, mask.
inline constexpr const char* kServerNumberedBlocks[] = {"OutData", "CCOutBuffer", "CCInBuffer",
                                                        "In", "MaskBuffer"};
// The program's byte-image conversion block, made without a running number.
inline constexpr char kServerConversionBlock[] = "imagecnvcolor";

// The plug-in's parameter blocks: prefix + its process id + running number; each block is made
// afresh for one request, so its number is always 0. Their names travel in the requests. A name
// that is taken (left by a crashed session whose process id came back, or made by anyone else)
// is never adopted: the block then takes a random part after the id, prefix + id + "_" + random
// + "0", drawn again while the name is taken.
inline constexpr const char* kPluginParameterBlocks[] = {"GetParams", "SetParams"};

// The suffix of a parameter block of the plug-in `pluginProcessId` after its prefix: the id alone
// at the first draw, the id and a random 32-bit number from the kernel's generator at every later
// one (running number not included). The longest name has 28 characters.
std::string PluginParameterBlockSuffix(int pluginProcessId, int draw);

// A link name: a random decimal number of 0 to 32767 from the kernel's generator, which others
// cannot guess from the clock.
std::string DrawRandomNamePart();

// Every object of the channel of `processId` on the link.
std::vector<std::string> ChannelObjectNames(const std::string& linkName, int processId);

// Unlink what a peer that has ended left: its channel, and its blocks. Objects of another user
// are never touched.
void RemoveChannelObjects(const std::string& linkName, int processId);
void RemoveServerBlocks(const std::string& linkName, int serverProcessId);
void RemovePluginBlocks(int pluginProcessId);

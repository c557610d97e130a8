#pragma once
// The setting's three places: the host's parameters handle, the scripting descriptor and the
// program (selectors 10, 12 and 14, in FilterGlobals). All on the host's thread.

#include "hostfilter/ParameterMap.h"

class FilterGlobals;

// The map stored in the parameters handle; empty when there is none or it cannot be decoded.
ParameterMap ReadParametersHandle();
// Reads the host's descriptor into map and the run's flags.
void ReadScriptDescriptor(ParameterMap& map, FilterGlobals& globals);
// Builds a new descriptor from map (and the new-layer keys when chosen) for the host.
void WriteScriptDescriptor(const ParameterMap& map, FilterGlobals& globals);
// Replaces the parameters handle with the encoding of map; an empty map leaves it null.
void WriteParametersHandle(const ParameterMap& map);

// The descriptor-registry keys the new-layer helper registers.
std::string NewLayerRegistryKey();
std::string LayvanceRunKey();

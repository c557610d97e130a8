#pragma once
// The new-layer replay: the history step that prepares the target layer and plays the filter
// event again on it, and its steps. Every host call is played silently; a failed call raises
// HostError, and the worker raises its plug-in object where the new-layer work ends with the
// object's lastError.

#include <string>

#include "layerplug/AutomationPlugin.h"

namespace layerplug {

// The history step's data: the plug-in object and the filter event's descriptor.
struct NewLayerHistoryData {
    LayvancePlugin* plugin;
    sdk::ActionDescriptor descriptor;
};

// The history callback given to SuspendHistory; data is a NewLayerHistoryData.
sdk::SPErr NewLayerHistoryProc(void* data);
// Prepares the target, names it, sets its opacity, replays the filter event, drops the
// smart-filter entry of a smart object and the selection; returns 0.
sdk::SPErr RunNewLayerWorker(LayvancePlugin& plugin, sdk::ActionDescriptor descriptor);

// The steps.
int32_t TargetLayerIndex();
bool HasBackgroundLayer();
void MakeEmptyLayer(LayvancePlugin& plugin, bool above);
void SelectLayerTransparency();
void DuplicateTargetLayer();
std::string ZStringToUtf8(sdk::ZString text);
void RenameTargetLayer(const std::string& name);
void SetTargetLayerOpacity(int32_t percent);
int32_t CountSmartFilters(LayvancePlugin& plugin, int32_t layerIndex);
void DeleteSmartFilter(int32_t index);
void DeselectAll();

}  // namespace layerplug

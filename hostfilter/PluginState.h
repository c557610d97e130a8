#pragma once
// The filter plug-in's module state and its accessors of the host's parameter record.
//
// Everything here runs on the host's calling thread; nothing is locked. The current record is
// set at the start of every call but About and cleared at the end of Finish. Rectangles come
// back as PixelRect (left, top, right, bottom); the 32-bit record fields are used whenever the
// host's big-document data says so, else the 16-bit ones (read sign-extended, written as their
// low 16 bits).

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "sdk/FilterPluginSdk.h"

class FilterGlobals;

struct PluginState {
    sdk::FilterRecord* record = nullptr;
    sdk::SuiteBroker* basic = nullptr;
    const sdk::DescriptorRegistrySuite* registry = nullptr;
    const sdk::ActionDescriptorSuite* descriptors = nullptr;
    const sdk::HandleSuite* handles = nullptr;
    const sdk::ColorSpaceSuite* colorSpace = nullptr;
    const sdk::ZStringSuite* zstrings = nullptr;
    std::unique_ptr<FilterGlobals> globals;
    int32_t dialogResult = 0;
    int16_t lastRunResult = 0;
    bool showEditor = false;
    bool parametersFromDescriptor = false;
    bool layvanceReplay = false;
    double progressRangeStart = 0.0;
    double progressRangeEnd = 1.0;
    // Colour services: which of RGB, Gray, CMYK (source * 3 + target) the host converts.
    bool colorTable[9] = {};
    bool colorTableProbed = false;
    // The new-layer availability cache.
    bool newLayerProbed = false;
    bool newLayerHostReady = false;
    bool limitedHost = false;
};

PluginState& State();

// Stamped identity (build parameters).
namespace identity {
extern const char* const kMaker;           // "Velmora"
extern const char* const kProductVersion;  // "Emulsor 5"
}  // namespace identity

PixelRect ToPixelRect(const sdk::Rect32& r);
sdk::Rect32 ToSdkRect(const PixelRect& r);

// Single-field readers and writers.
sdk::Point32 GetHostImageSize();
sdk::Point32 GetHostWholeSize();
sdk::Rect32 GetHostFilterRect();
sdk::Rect32 GetHostInRect();
sdk::Rect32 GetHostOutRect();
void PutHostInRect(const sdk::Rect32& r);
void PutHostOutRect(const sdk::Rect32& r);
void PutHostMaskRect(const sdk::Rect32& r);

PixelRect HostImageRect();
PixelRect HostWholeRect();
PixelRect HostFilterRect();
PixelRect HostInRect();
PixelRect HostOutRect();
void SetHostInRect(const PixelRect& r);
void SetHostOutRect(const PixelRect& r);
PixelRect MaskOrFilterBounds();
int32_t InputPlaneCount();
int32_t OutputPlaneCount();
bool InputHasAlpha();
bool OutputHasAlpha();
PixelLayout HostPixelLayout();
int32_t HostBytesPerSample();
void HostBackgroundRGB8(uint8_t rgb[3]);
void HostForegroundRGB8(uint8_t rgb[3]);
bool HasSelection();
bool IsTransparentWithoutSelection();
unsigned long HostWindow();
bool IsDialogDisplayMode();
int16_t HostAdvanceState();
sdk::Handle HostNewHandle(int32_t size);
void HostDisposeHandle(sdk::Handle handle);
int32_t HostHandleSize(sdk::Handle handle);
void SetWatchSuspension(bool suspend);
void UseBigDocumentCoordinates();
void ClearHostRequest();
void RequestMinimalInput();
bool HasRequiredHostProcs();
// A host property as a number; 0 when it cannot be read.
intptr_t HostPropertyNumber(sdk::FourCode key);

// The plug-in's error box: a small window over the host's, or standard error without a display.
void ShowFilterError(const std::string& text);
// The wait dialog's text in the interface language (Japanese under a Japanese locale).
std::string WaitDialogText();

#pragma once
// Every message of the host link, laid out byte for byte as it travels in a ring slot.
//
// Conventions: integers are little-endian (this build only targets little-endian machines); every
// message starts with the int32 selector (msgBase); fields sit at fixed, often unaligned offsets,
// so the structs are packed and their offsets checked below. A default-made message carries its
// selector and zeros everywhere else, which is how reserved bytes must travel. Rectangles travel
// as left, right, top, bottom (WireRect). Name fields (WireText) hold a logical name of at most 31
// characters, NUL-terminated and NUL-padded; the per-user prefix is added only where the object is
// opened. Text read from a message is bounded by its field: a field without a NUL reads as
// missing. Plain data, no Qt, nothing here throws.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "imaging/core/PixelRect.h"

static_assert(std::endian::native == std::endian::little && sizeof(char16_t) == 2);

namespace Selector {
inline constexpr int32_t Ping = 0;
inline constexpr int32_t PingResponse = 1;
inline constexpr int32_t HostInfo = 2;
inline constexpr int32_t ImageRecord = 3;          // fresh start
inline constexpr int32_t ImageRecordReattach = 4;  // re-attach to a running server
inline constexpr int32_t Accept = 5;
inline constexpr int32_t Cancel = 6;
inline constexpr int32_t Start = 7;
inline constexpr int32_t AcceptAck = 8;
inline constexpr int32_t RaiseWindow = 9;
inline constexpr int32_t SetParameters = 10;
inline constexpr int32_t SetParametersResponse = 11;
inline constexpr int32_t GetParameters = 12;
inline constexpr int32_t GetParametersResponse = 13;
inline constexpr int32_t GetParametersSize = 14;
inline constexpr int32_t GetParametersSizeResponse = 15;
inline constexpr int32_t ReadScaledInputPixels = 16;
inline constexpr int32_t ReadScaledInputPixelsResponse = 17;
inline constexpr int32_t ReadScaledMaskPixels = 18;
inline constexpr int32_t ReadScaledMaskPixelsResponse = 19;
inline constexpr int32_t WriteResult = 20;
inline constexpr int32_t ResultWritten = 21;
inline constexpr int32_t AutomationFlag = 22;
inline constexpr int32_t RenderRequest = 23;
inline constexpr int32_t RenderFinished = 24;
inline constexpr int32_t Quit = 25;
inline constexpr int32_t KeepAlive = 27;
inline constexpr int32_t GetNewLayerParameters = 28;
inline constexpr int32_t GetNewLayerParametersResponse = 29;
inline constexpr int32_t PickColor = 30;     // request and reply
inline constexpr int32_t ConvertColor = 31;  // request and reply
inline constexpr int32_t ConvertByteImageColorSpace = 32;
inline constexpr int32_t ConvertByteImageColorSpaceResponse = 33;
inline constexpr int32_t ColorCorrect = 34;
inline constexpr int32_t ColorCorrectResponse = 35;
inline constexpr int32_t Progress = 36;  // both directions
}  // namespace Selector

// UTF-16 fields sit at odd offsets in the packed messages, so their units are copied byte-wise,
// never through a char16_t pointer. `fieldUnits` is the field's length; the text (shorter than
// the field) is written with NUL fill after it.
inline void StoreUnits(void* field, std::size_t fieldUnits, std::u16string_view text) {
    std::memset(field, 0, fieldUnits * sizeof(char16_t));
    if (!text.empty()) {
        std::memcpy(field, text.data(), std::min(text.size(), fieldUnits) * sizeof(char16_t));
    }
}

// The units of a field up to its first NUL, reading at most `maxUnits`.
inline std::u16string LoadUnits(const void* field, std::size_t maxUnits) {
    const auto* bytes = static_cast<const unsigned char*>(field);
    std::u16string text;
    for (std::size_t i = 0; i < maxUnits; ++i) {
        char16_t unit = 0;
        std::memcpy(&unit, bytes + i * sizeof(char16_t), sizeof unit);
        if (unit == u'\0') {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

#pragma pack(push, 1)

// What every message starts with; handlers receive the whole slot through a pointer to it.
struct msgBase {
    int32_t selector = 0;
};

// A rectangle in the order it travels. PixelRect (left, top, right, bottom) goes out as its
// fields 0, 2, 1, 3 and comes back the same way.
struct WireRect {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    static constexpr WireRect From(const PixelRect& r) {
        WireRect w;
        w.left = r.left;
        w.right = r.right;
        w.top = r.top;
        w.bottom = r.bottom;
        return w;
    }
    constexpr PixelRect ToPixelRect() const { return PixelRect(left, top, right, bottom); }
};

// An 8-bit text of at most N - 1 bytes, NUL-terminated and NUL-padded.
template <std::size_t N>
struct WireText {
    char bytes[N] = {};

    // Writes text and pads with NUL. A text too long for the field, or holding a NUL, leaves the
    // field empty and answers false: a cut name would name another object.
    bool Assign(std::string_view text) {
        std::fill(bytes, bytes + N, '\0');
        if (text.size() >= N || text.find('\0') != std::string_view::npos) {
            return false;
        }
        std::copy(text.begin(), text.end(), bytes);
        return true;
    }

    // The text before the first NUL; nothing when the field holds no NUL.
    std::optional<std::string> Text() const {
        const char* end = std::find(bytes, bytes + N, '\0');
        if (end == bytes + N) {
            return std::nullopt;
        }
        return std::string(bytes, end);
    }
};

// A block name: the logical name, at most 31 characters.
using WireName = WireText<32>;

// Selector-only messages.
template <int32_t S>
struct msgSelectorOnly {
    int32_t selector = S;
};
using msgPing = msgSelectorOnly<Selector::Ping>;
using msgPingResponse = msgSelectorOnly<Selector::PingResponse>;
using msgAccept = msgSelectorOnly<Selector::Accept>;
using msgCancel = msgSelectorOnly<Selector::Cancel>;
using msgStart = msgSelectorOnly<Selector::Start>;
using msgAcceptAck = msgSelectorOnly<Selector::AcceptAck>;
using msgRaiseWindow = msgSelectorOnly<Selector::RaiseWindow>;
using msgGetParametersSize = msgSelectorOnly<Selector::GetParametersSize>;
using msgRenderRequest = msgSelectorOnly<Selector::RenderRequest>;
using msgQuit = msgSelectorOnly<Selector::Quit>;
using msgGetNewLayerParameters = msgSelectorOnly<Selector::GetNewLayerParameters>;

// A selector and one int32 (a result, a status, a length or a count of seconds).
template <int32_t S>
struct msgSelectorAndValue {
    int32_t selector = S;
    int32_t value = 0;
};
using msgSetParametersResponse = msgSelectorAndValue<Selector::SetParametersResponse>;  // reserved
using msgGetParametersResponse =
    msgSelectorAndValue<Selector::GetParametersResponse>;  // 0 = written
using msgGetParametersSizeResponse =
    msgSelectorAndValue<Selector::GetParametersSizeResponse>;  // record length
using msgReadScaledInputPixelsResponse =
    msgSelectorAndValue<Selector::ReadScaledInputPixelsResponse>;       // host result
using msgResultWritten = msgSelectorAndValue<Selector::ResultWritten>;  // host result
using msgKeepAlive = msgSelectorAndValue<Selector::KeepAlive>;          // seconds; < 1: none
using msgConverByteImageColorSpaceResponse =
    msgSelectorAndValue<Selector::ConvertByteImageColorSpaceResponse>;                // result
using msgColorCorrectResponse = msgSelectorAndValue<Selector::ColorCorrectResponse>;  // 0

// Bytes 4 to 33 of msgHostInfo, which the server keeps as its host record. Colours are R, G, B
// and 255, each a host channel shifted down to 0..255.
struct HostRecord {
    uint8_t hostInfoFlag = 0;
    uint8_t byte1 = 1;
    uint8_t byte2 = 1;
    uint8_t byte3 = 0;
    uint8_t newLayerAvailable = 0;
    uint8_t byte5 = 0;
    uint8_t removeImagesAllowed = 0;
    uint8_t byte7 = 1;
    uint8_t maskFromTransparency = 0;
    uint8_t maskCoversAll = 0;
    uint8_t parametersFromDescriptor = 0;
    uint8_t inSmartLayer = 0;
    uint8_t playedBackInAction = 0;
    uint8_t byte13 = 1;
    uint16_t background[4] = {0, 0, 0, 255};
    uint16_t foreground[4] = {0, 0, 0, 255};
};

struct msgHostInfo {
    int32_t selector = Selector::HostInfo;
    HostRecord host;
    uint8_t reserved[2] = {};
};

struct msgImageRecord {
    static constexpr std::size_t kNameUnits = 256;

    int32_t selector = Selector::ImageRecord;  // or ImageRecordReattach
    int32_t imageId = 1;
    uint8_t bytesPerSample = 0;
    uint8_t hasMask = 0;
    uint8_t hasSelection = 0;
    char16_t documentName[kNameUnits] = {};  // UTF-16LE, NUL-terminated
    uint8_t reserved523 = 0;
    WireRect imageRect;
    WireRect savedSizeRect;
    WireRect maskRect;
    uint8_t layoutMode = 0;  // low byte of the colour mode (duotone 500 travels as 244)
    uint8_t layoutChannels = 0;
    uint8_t layoutAlpha = 0;
    uint8_t reserved575 = 0;

    // A name that would fill the field (256 units or more) travels as an empty name.
    void SetDocumentName(std::u16string_view name) {
        StoreUnits(documentName, kNameUnits,
                   name.size() < kNameUnits ? name : std::u16string_view());
    }
    std::u16string DocumentName() const { return LoadUnits(documentName, kNameUnits); }
};

// Selectors 10 and 12: the plug-in's block holding (10) or receiving (12) a settings record.
template <int32_t S>
struct msgParametersBlock {
    int32_t selector = S;
    WireName block;
};
using msgSetParameters = msgParametersBlock<Selector::SetParameters>;
using msgGetParameters = msgParametersBlock<Selector::GetParameters>;

struct msgGetNewLayerParametersResponse {
    static constexpr std::size_t kTitleUnits = 64;

    int32_t selector = Selector::GetNewLayerParametersResponse;
    WireText<32> filterName;  // translated, 8-bit
    WireText<32> productKey;
    uint8_t notKind2 = 0;
    uint8_t kind3 = 0;
    uint8_t kind4 = 0;
    char16_t title[kTitleUnits + 1] = {};  // UTF-16LE, NUL-terminated
    uint8_t reserved[3] = {};

    // Keeps the first 64 units.
    void SetTitle(std::u16string_view text) {
        StoreUnits(title, kTitleUnits + 1, text.substr(0, kTitleUnits));
    }
    std::u16string Title() const { return LoadUnits(title, kTitleUnits); }
};

struct msgReadScaledInputPixels {
    int32_t selector = Selector::ReadScaledInputPixels;
    WireRect rect;  // in the reduced image's coordinates
    int32_t samplingFactor = 1;
    uint8_t convert = 0;
    uint8_t reopen = 0;  // 1: open the block afresh
    uint8_t reserved26[2] = {};
    int32_t rowBytes = 0;
    int32_t bytesPerSample = 0;
    int32_t channels = 0;
    uint8_t convertMode = 0;
    uint8_t convertChannels = 0;
    uint8_t convertAlpha = 0;
    WireName block;
    uint8_t reserved75 = 0;
};

struct msgReadScaledMaskPixels {
    int32_t selector = Selector::ReadScaledMaskPixels;
    WireRect rect;  // full-resolution coordinates
    uint8_t noMask = 0;
    uint8_t reserved21 = 0;
    uint8_t reopen = 0;
    uint8_t reserved23 = 0;
    int32_t rowBytes = 0;
    int32_t bytesPerSample = 0;
    int32_t channels = 1;
    uint8_t reserved36[8] = {};
    WireName block;
};

struct msgReadScaledMaskPixelsResponse {
    int32_t selector = Selector::ReadScaledMaskPixelsResponse;
    int32_t result = 0;
    uint8_t hasMask = 0;  // 0: take the mask as fully selected
    uint8_t reserved[3] = {};
};

struct msgWriteResult {
    int32_t selector = Selector::WriteResult;
    WireRect rect;
    int32_t rowBytes = 0;  // rows padded to a multiple of 4
    int32_t bytesPerSample = 0;
    int32_t samplesPerPixel = 0;
    int32_t layoutMode = 0;
    int32_t layoutChannels = 0;
    uint8_t layoutAlpha = 0;
    WireName block;
    uint8_t recreated = 0;  // 1: open the block by its new name
    uint8_t reserved[2] = {};
};

struct msgAutomationFlag {
    int32_t selector = Selector::AutomationFlag;
    uint8_t flag = 0;
    uint8_t reserved[3] = {};
};

struct msgRenderFinished {
    int32_t selector = Selector::RenderFinished;
    int32_t imageId = 0;
    int32_t result = 0;  // a VLResult code
};

// Nothing in this system sends it; the plug-in reads 14 bytes.
struct msgPickColor {
    int32_t selector = Selector::PickColor;
    int8_t space = 0;
    uint8_t reserved5 = 0;
    uint16_t components[4] = {};
};

struct msgPickColorResponse {
    int32_t selector = Selector::PickColor;
    int8_t space = 0;
    uint8_t reserved5 = 0;
    uint16_t components[4] = {};
    uint8_t reserved14[2] = {};
    int32_t status = 0;  // 0 picked, 1 cancelled or failed
};

// Request and reply alike: the reply carries converted components, status 0 and the target space
// as the plug-in mapped it.
struct msgConvertColor {
    int32_t selector = Selector::ConvertColor;
    int8_t sourceSpace = 0;
    uint8_t reserved5 = 0;
    uint16_t components[4] = {};
    uint8_t reserved14[2] = {};
    int32_t status = 0;
    int8_t targetSpace = 0;
    uint8_t reserved21[3] = {};
};

struct msgConvertByteImageColorSpace {
    int32_t selector = Selector::ConvertByteImageColorSpace;
    WireRect rect;
    int32_t rowBytes = 0;
    int32_t bytesPerSample = 1;
    int32_t samplesPerPixel = 0;
    int32_t reserved32 = 0;
    uint8_t sourceMode = 0;
    uint8_t sourceChannels = 0;
    uint8_t sourceAlpha = 0;
    uint8_t targetMode = 0;
    uint8_t targetChannels = 0;
    uint8_t targetAlpha = 0;
    WireName block;
    uint8_t reserved74[2] = {};
};

struct msgColorCorrect {
    int32_t selector = Selector::ColorCorrect;
    WireRect rect;
    int32_t rowBytes = 0;
    int32_t bytesPerSample = 0;
    int32_t samplesPerPixel = 0;
    int32_t pixelBytes = 0;  // from one pixel to the next
    uint8_t layoutMode = 0;  // 2 CMYK, 3 Lab, 4 Gray, anything else RGB
    uint8_t layoutChannels = 0;
    uint8_t layoutAlpha = 0;
    WireName blockA;  // source pixels; also the result when inPlace is 1
    uint8_t recreatedA = 0;
    uint8_t recreatedB = 0;
    uint8_t inPlace = 0;  // 1: no block B, the result goes back into A as 8-bit RGB
    WireName blockB;      // 32-bit output; empty when inPlace is 1
    uint8_t reserved106[2] = {};
};

// A -> P progress {done, 1000}; abort poll {-1, 1000}; P -> A abort notice {-, 1000}.
struct msgProgress {
    int32_t selector = Selector::Progress;
    int32_t done = 0;
    int32_t total = 1000;
    int32_t reserved = 0;
};

#pragma pack(pop)

// A message of type M read from a received slot (which always holds a whole slot, at least as
// long as any message). Copies, so the result is aligned.
template <class M>
M ReadMessage(const msgBase* slot) {
    static_assert(std::is_trivially_copyable_v<M>);
    M message;
    std::memcpy(static_cast<void*>(&message), slot, sizeof(M));
    return message;
}

// The sizes and offsets the peer relies on.
#define EMULSOR_WIRE_AT(type, field, offset) static_assert(offsetof(type, field) == (offset))

static_assert(sizeof(msgBase) == 4);
static_assert(sizeof(WireRect) == 16);
static_assert(sizeof(WireName) == 32);
static_assert(sizeof(msgPing) == 4 && sizeof(msgPingResponse) == 4 && sizeof(msgAccept) == 4 &&
              sizeof(msgCancel) == 4 && sizeof(msgStart) == 4 && sizeof(msgAcceptAck) == 4 &&
              sizeof(msgRaiseWindow) == 4 && sizeof(msgGetParametersSize) == 4 &&
              sizeof(msgRenderRequest) == 4 && sizeof(msgQuit) == 4 &&
              sizeof(msgGetNewLayerParameters) == 4);
static_assert(sizeof(msgSetParametersResponse) == 8 && sizeof(msgGetParametersResponse) == 8 &&
              sizeof(msgGetParametersSizeResponse) == 8 &&
              sizeof(msgReadScaledInputPixelsResponse) == 8 && sizeof(msgResultWritten) == 8 &&
              sizeof(msgKeepAlive) == 8 && sizeof(msgConverByteImageColorSpaceResponse) == 8 &&
              sizeof(msgColorCorrectResponse) == 8);

static_assert(sizeof(HostRecord) == 30);
static_assert(sizeof(msgHostInfo) == 36);
EMULSOR_WIRE_AT(msgHostInfo, host, 4);
EMULSOR_WIRE_AT(msgHostInfo, host.newLayerAvailable, 8);
EMULSOR_WIRE_AT(msgHostInfo, host.removeImagesAllowed, 10);
EMULSOR_WIRE_AT(msgHostInfo, host.maskFromTransparency, 12);
EMULSOR_WIRE_AT(msgHostInfo, host.playedBackInAction, 16);
EMULSOR_WIRE_AT(msgHostInfo, host.byte13, 17);
EMULSOR_WIRE_AT(msgHostInfo, host.background, 18);
EMULSOR_WIRE_AT(msgHostInfo, host.foreground, 26);
EMULSOR_WIRE_AT(msgHostInfo, reserved, 34);

static_assert(sizeof(msgImageRecord) == 576);
EMULSOR_WIRE_AT(msgImageRecord, imageId, 4);
EMULSOR_WIRE_AT(msgImageRecord, bytesPerSample, 8);
EMULSOR_WIRE_AT(msgImageRecord, hasSelection, 10);
EMULSOR_WIRE_AT(msgImageRecord, documentName, 11);
EMULSOR_WIRE_AT(msgImageRecord, reserved523, 523);
EMULSOR_WIRE_AT(msgImageRecord, imageRect, 524);
EMULSOR_WIRE_AT(msgImageRecord, savedSizeRect, 540);
EMULSOR_WIRE_AT(msgImageRecord, maskRect, 556);
EMULSOR_WIRE_AT(msgImageRecord, layoutMode, 572);
EMULSOR_WIRE_AT(msgImageRecord, layoutAlpha, 574);

static_assert(sizeof(msgSetParameters) == 36 && sizeof(msgGetParameters) == 36);
EMULSOR_WIRE_AT(msgSetParameters, block, 4);

static_assert(sizeof(msgGetNewLayerParametersResponse) == 204);
EMULSOR_WIRE_AT(msgGetNewLayerParametersResponse, filterName, 4);
EMULSOR_WIRE_AT(msgGetNewLayerParametersResponse, productKey, 36);
EMULSOR_WIRE_AT(msgGetNewLayerParametersResponse, notKind2, 68);
EMULSOR_WIRE_AT(msgGetNewLayerParametersResponse, kind4, 70);
EMULSOR_WIRE_AT(msgGetNewLayerParametersResponse, title, 71);
EMULSOR_WIRE_AT(msgGetNewLayerParametersResponse, reserved, 201);

static_assert(sizeof(msgReadScaledInputPixels) == 76);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, rect, 4);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, samplingFactor, 20);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, convert, 24);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, reopen, 25);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, rowBytes, 28);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, bytesPerSample, 32);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, channels, 36);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, convertMode, 40);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, convertAlpha, 42);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, block, 43);
EMULSOR_WIRE_AT(msgReadScaledInputPixels, reserved75, 75);

static_assert(sizeof(msgReadScaledMaskPixels) == 76);
EMULSOR_WIRE_AT(msgReadScaledMaskPixels, noMask, 20);
EMULSOR_WIRE_AT(msgReadScaledMaskPixels, reopen, 22);
EMULSOR_WIRE_AT(msgReadScaledMaskPixels, rowBytes, 24);
EMULSOR_WIRE_AT(msgReadScaledMaskPixels, bytesPerSample, 28);
EMULSOR_WIRE_AT(msgReadScaledMaskPixels, channels, 32);
EMULSOR_WIRE_AT(msgReadScaledMaskPixels, block, 44);

static_assert(sizeof(msgReadScaledMaskPixelsResponse) == 12);
EMULSOR_WIRE_AT(msgReadScaledMaskPixelsResponse, hasMask, 8);

static_assert(sizeof(msgWriteResult) == 76);
EMULSOR_WIRE_AT(msgWriteResult, rowBytes, 20);
EMULSOR_WIRE_AT(msgWriteResult, bytesPerSample, 24);
EMULSOR_WIRE_AT(msgWriteResult, samplesPerPixel, 28);
EMULSOR_WIRE_AT(msgWriteResult, layoutMode, 32);
EMULSOR_WIRE_AT(msgWriteResult, layoutChannels, 36);
EMULSOR_WIRE_AT(msgWriteResult, layoutAlpha, 40);
EMULSOR_WIRE_AT(msgWriteResult, block, 41);
EMULSOR_WIRE_AT(msgWriteResult, recreated, 73);
EMULSOR_WIRE_AT(msgWriteResult, reserved, 74);

static_assert(sizeof(msgAutomationFlag) == 8);
EMULSOR_WIRE_AT(msgAutomationFlag, flag, 4);
static_assert(sizeof(msgRenderFinished) == 12);
EMULSOR_WIRE_AT(msgRenderFinished, imageId, 4);
EMULSOR_WIRE_AT(msgRenderFinished, result, 8);

static_assert(sizeof(msgPickColor) == 14);
EMULSOR_WIRE_AT(msgPickColor, space, 4);
EMULSOR_WIRE_AT(msgPickColor, components, 6);
static_assert(sizeof(msgPickColorResponse) == 20);
EMULSOR_WIRE_AT(msgPickColorResponse, components, 6);
EMULSOR_WIRE_AT(msgPickColorResponse, status, 16);

static_assert(sizeof(msgConvertColor) == 24);
EMULSOR_WIRE_AT(msgConvertColor, sourceSpace, 4);
EMULSOR_WIRE_AT(msgConvertColor, components, 6);
EMULSOR_WIRE_AT(msgConvertColor, status, 16);
EMULSOR_WIRE_AT(msgConvertColor, targetSpace, 20);

static_assert(sizeof(msgConvertByteImageColorSpace) == 76);
EMULSOR_WIRE_AT(msgConvertByteImageColorSpace, rowBytes, 20);
EMULSOR_WIRE_AT(msgConvertByteImageColorSpace, samplesPerPixel, 28);
EMULSOR_WIRE_AT(msgConvertByteImageColorSpace, sourceMode, 36);
EMULSOR_WIRE_AT(msgConvertByteImageColorSpace, targetMode, 39);
EMULSOR_WIRE_AT(msgConvertByteImageColorSpace, targetAlpha, 41);
EMULSOR_WIRE_AT(msgConvertByteImageColorSpace, block, 42);
EMULSOR_WIRE_AT(msgConvertByteImageColorSpace, reserved74, 74);

static_assert(sizeof(msgColorCorrect) == 108);
EMULSOR_WIRE_AT(msgColorCorrect, rowBytes, 20);
EMULSOR_WIRE_AT(msgColorCorrect, pixelBytes, 32);
EMULSOR_WIRE_AT(msgColorCorrect, layoutMode, 36);
EMULSOR_WIRE_AT(msgColorCorrect, layoutAlpha, 38);
EMULSOR_WIRE_AT(msgColorCorrect, blockA, 39);
EMULSOR_WIRE_AT(msgColorCorrect, recreatedA, 71);
EMULSOR_WIRE_AT(msgColorCorrect, recreatedB, 72);
EMULSOR_WIRE_AT(msgColorCorrect, inPlace, 73);
EMULSOR_WIRE_AT(msgColorCorrect, blockB, 74);
EMULSOR_WIRE_AT(msgColorCorrect, reserved106, 106);

static_assert(sizeof(msgProgress) == 16);
EMULSOR_WIRE_AT(msgProgress, total, 8);

// Every message fits a 768-byte ring slot; the image record is the largest.
static_assert(sizeof(msgImageRecord) < 768);
static_assert(std::is_trivially_copyable_v<msgImageRecord> &&
              std::is_standard_layout_v<msgImageRecord> &&
              std::is_standard_layout_v<msgGetNewLayerParametersResponse>);

#undef EMULSOR_WIRE_AT

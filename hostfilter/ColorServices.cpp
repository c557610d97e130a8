/*
 * Serves the program's colour requests (picking a colour, converting one colour or a byte image,
 * correcting pixels for display) and its progress messages. A handler copies the request out of
 * the message, checks it, then works through the host callbacks and suite held in State(). Single
 * colours go through a table of pairs the host converts, filled at first use, with arithmetic
 * rules for the other pairs. The image handlers read pixels from shared memory blocks and write
 * results back there, so they check sizes against the block before touching it.
 */
#include "hostfilter/ColorServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "hostfilter/BlockAttach.h"
#include "hostfilter/FilterGlobals.h"
#include "hostfilter/PluginState.h"

namespace {

// Gives the row or column of a space in the 3 by 3 table. The -1 for any other space must be
// tested before indexing, as ProbeColorServices does.
int TableIndex(int16_t space) {
    switch (space) {
        case sdk::kSpaceRGB:
            return 0;
        case sdk::kSpaceGray:
            return 1;
        case sdk::kSpaceCMYK:
            return 2;
        default:
            return -1;
    }
}

sdk::ColorServicesInfo MakeInfo(int16_t selector, int16_t source, int16_t result,
                                const int16_t components[4]) {
    // Value-initialising zeroes the fields that are not set below, so the host sees no stray stack
    // bytes in them.
    sdk::ColorServicesInfo info{};
    info.infoSize = sizeof(sdk::ColorServicesInfo);
    info.selector = selector;
    info.sourceSpace = source;
    info.resultSpace = result;
    std::memcpy(info.colorComponents, components, sizeof info.colorComponents);
    return info;
}

void FillTable() {
    PluginState& s = State();
    // Set before probing and whatever the outcome, so a missing record or callback leaves nine
    // false entries and ProbeColorServices does not try again.
    s.colorTableProbed = true;
    const int16_t spaces[3] = {sdk::kSpaceRGB, sdk::kSpaceGray, sdk::kSpaceCMYK};
    const int16_t probe[4] = {50, 100, 150, 200};
    for (int from = 0; from < 3; ++from) {
        for (int to = 0; to < 3; ++to) {
            bool converts = false;
            if (s.record != nullptr && s.record->colorServices != nullptr) {
                sdk::ColorServicesInfo info =
                    MakeInfo(sdk::kConvertColor, spaces[from], spaces[to], probe);
                // The table learns what the host supports by converting a sample colour for real;
                // a zero return marks the pair. The entry sits at from * 3 + to, so Gray (1) to
                // CMYK (2) is entry 5.
                converts = s.record->colorServices(&info) == 0;
            }
            s.colorTable[from * 3 + to] = converts;
        }
    }
}

}  // namespace

// Codes 0 to 3 pass through unchanged, 4 and 500 both become the host's gray, and anything else,
// negative codes included, falls back to RGB. The mapping cannot be undone exactly, since 500 and
// 4 end up the same.
int16_t ToHostSpace(int32_t programSpace) {
    if (programSpace >= 0 && programSpace <= 3) {
        return static_cast<int16_t>(programSpace);
    }
    if (programSpace == 4 || programSpace == 500) {
        return sdk::kSpaceGray;
    }
    return sdk::kSpaceRGB;
}

// Host codes outside 0 to 4 become the marker 666.
int32_t FromHostSpace(int16_t hostSpace) {
    return hostSpace >= 0 && hostSpace <= 4 ? hostSpace : 666;
}

// Answers false for a space outside RGB, Gray and CMYK, even if the host could convert it, because
// only those three are probed.
bool ProbeColorServices(int16_t source, int16_t target) {
    if (!State().colorTableProbed) {
        FillTable();
    }
    const int from = TableIndex(source);
    const int to = TableIndex(target);
    return from >= 0 && to >= 0 && State().colorTable[from * 3 + to];
}

// Writes all four components of out, which must not overlap in. The input is copied first, so out
// holds the unchanged values when the spaces are equal, when the host call fails, or when no rule
// covers the pair.
void ConvertColorComponents(int16_t source, const int16_t in[4], int16_t target, int16_t out[4]) {
    std::memcpy(out, in, 4 * sizeof(int16_t));
    if (source == target) {
        return;
    }
    if (ProbeColorServices(source, target)) {
        sdk::ColorServicesInfo info = MakeInfo(sdk::kConvertColor, source, target, in);
        if (State().record->colorServices(&info) == 0) {
            std::memcpy(out, info.colorComponents, 4 * sizeof(int16_t));
        }
        // Returns even if the host call failed: the rules below serve only pairs the table marks
        // as not converted.
        return;
    }
    using sdk::kSpaceCMYK;
    using sdk::kSpaceGray;
    using sdk::kSpaceRGB;
    if (source == kSpaceCMYK && target == kSpaceRGB) {
        // The fourth component scales the other three, and 255 leaves them as they are. With {255,
        // 128, 0, 128} the factor is about 0.502 and the rounded result is 128, 64, 0.
        const double k = in[3] / 255.0;
        for (int i = 0; i < 3; ++i) {
            out[i] = static_cast<int16_t>(std::floor(in[i] * k + 0.5));
        }
    } else if (source == kSpaceGray && target == kSpaceRGB) {
        out[0] = out[1] = out[2] = in[0];
    } else if (source == kSpaceRGB && target == kSpaceGray) {
        // Adding 1 before the division rounds the mean to the nearest integer: a sum of 62 gives
        // 63 / 3 = 21, and a sum of 61 gives 62 / 3 = 20. Only out[0] carries the gray; the rest
        // keep the copied input.
        out[0] = static_cast<int16_t>((in[0] + in[1] + in[2] + 1) / 3);
    } else if (source == kSpaceCMYK && target == kSpaceGray) {
        out[0] = in[3];
    } else if (source == kSpaceRGB && target == kSpaceCMYK) {
        // The largest component becomes the fourth value and the others are shifted up so that the
        // largest reaches 255. For {200, 150, 100} the result is 255, 205, 155 with 200 in the
        // fourth place.
        const int16_t m = std::max({in[0], in[1], in[2]});
        for (int i = 0; i < 3; ++i) {
            out[i] = static_cast<int16_t>(in[i] - m + 255);
        }
        out[3] = m;
    } else if (source == kSpaceGray && target == kSpaceCMYK) {
        out[3] = in[0];
        out[0] = out[1] = out[2] = 0;
    }
}

void FilterGlobals::OnPickColor(const msgBase* message) {
    const auto request = ReadMessage<msgPickColor>(message);
    msgPickColorResponse reply;
    // Stays 1 on both early exits, so the program can tell a refused or failed choice from a
    // colour; it becomes 0 only once the reply is filled.
    reply.status = 1;
    int16_t components[4];
    std::memcpy(components, request.components, sizeof components);
    sdk::ColorServicesInfo info =
        MakeInfo(sdk::kChooseColor, ToHostSpace(request.space), sdk::kChosenSpace, components);
    if (State().record->colorServices(&info) != 0) {
        SendResponse(&reply, sizeof reply);
        return;
    }
    const int16_t picked = info.resultSpace;
    // A colour chosen in one of these four spaces takes a second host call to turn it into RGB
    // before it is reported. If that call fails the choice is answered as failed, and its raw
    // components are not sent.
    if (picked == sdk::kSpaceHSB || picked == sdk::kSpaceLab || picked == sdk::kSpaceHSL ||
        picked == sdk::kSpaceXYZ) {
        sdk::ColorServicesInfo convert =
            MakeInfo(sdk::kConvertColor, picked, sdk::kSpaceRGB, info.colorComponents);
        if (State().record->colorServices(&convert) != 0) {
            SendResponse(&reply, sizeof reply);
            return;
        }
        info = convert;
    }
    reply.space = static_cast<int8_t>(FromHostSpace(info.resultSpace));
    std::memcpy(reply.components, info.colorComponents, sizeof reply.components);
    reply.status = 0;
    SendResponse(&reply, sizeof reply);
}

void FilterGlobals::OnConvertColor(const msgBase* message) {
    // The request doubles as the reply: its components, status and target space are overwritten
    // and the other fields go back as they came.
    auto reply = ReadMessage<msgConvertColor>(message);
    const int16_t source = ToHostSpace(reply.sourceSpace);
    const int16_t target = ToHostSpace(reply.targetSpace);
    int16_t in[4];
    int16_t out[4];
    std::memcpy(in, reply.components, sizeof in);
    ConvertColorComponents(source, in, target, out);
    std::memcpy(reply.components, out, sizeof out);
    reply.status = 0;
    // Reports the host code actually used, which may differ from the code asked for: a request for
    // 500 comes back with the host's gray code.
    reply.targetSpace = static_cast<int8_t>(target);
    SendResponse(&reply, sizeof reply);
}

// Converts an interleaved 8-bit image inside one shared block. The result starts at the block's
// first byte with its own row length, so the program must read it with the target layout and not
// with the request's rowBytes.
void FilterGlobals::OnConvertByteImageColorSpace(const msgBase* message) {
    const auto request = ReadMessage<msgConvertByteImageColorSpace>(message);
    msgConverByteImageColorSpaceResponse reply;
    reply.value = -1;
    IPCMemoryBuffer block(false);
    const std::optional<std::string> name = request.block.Text();
    const PixelRect rect = request.rect.ToPixelRect();
    const int32_t sourceColours = request.sourceChannels;
    const int32_t sourceSamples = request.samplesPerPixel;
    const int32_t targetChannels = request.targetChannels;
    // Only three mode and channel pairs can be packed into the suite's four-byte colours: mode 0
    // with 3 channels, mode 4 with 1 and mode 2 with 4.
    const auto packable = [](int32_t mode, int32_t channels) {
        return (mode == 0 && channels == 3) || (mode == 4 && channels == 1) ||
               (mode == 2 && channels == 4);
    };
    const sdk::ColorSpaceSuite* suite = State().colorSpace;
    // Without the suite, or with a layout it cannot pack, nothing would be converted.
    if (suite == nullptr || !name || rect.IsEmpty() || request.bytesPerSample != 1 ||
        !packable(request.sourceMode, sourceColours) ||
        !packable(request.targetMode, targetChannels) || sourceSamples < sourceColours ||
        request.rowBytes < sourceSamples * rect.Width()) {
        SendResponse(&reply, sizeof reply);
        return;
    }
    block.Attach(*name);
    const int64_t width = rect.Width();
    // Target rows are padded to a multiple of 4 bytes: 5 pixels of 3 channels take 15 bytes and
    // become 16.
    const int64_t targetRow = (width * targetChannels + 3) / 4 * 4;
    // The block must hold both the source and the result, and the result can be larger. A 10 by 10
    // gray image with 12-byte rows takes 120 bytes, but 400 as CMYK.
    const int64_t need =
        std::max(int64_t{request.rowBytes} * rect.Height(), targetRow * rect.Height());
    if (need > block.Size()) {
        SendResponse(&reply, sizeof reply);
        return;
    }
    // The result is built apart from the block because longer target rows would overwrite source
    // rows not yet read.
    std::vector<uint8_t> converted(static_cast<std::size_t>(targetRow * rect.Height()));
    std::vector<sdk::Color8> row(static_cast<std::size_t>(width));
    for (int32_t y = 0; y < rect.Height(); ++y) {
        const uint8_t* from = block.Data() + static_cast<std::ptrdiff_t>(y) * request.rowBytes;
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t* p = from + x * sourceSamples;
            sdk::Color8& c = row[static_cast<std::size_t>(x)];
            if (request.sourceMode == 0) {
                // Three-channel colours occupy bytes 1 to 3 and leave byte 0 at zero; a gray value
                // goes in byte 3. The unpacking below relies on the same places.
                c = {{0, p[0], p[1], p[2]}};
            } else if (request.sourceMode == 4) {
                c = {{0, 0, 0, p[0]}};
            } else {
                c = {{p[0], p[1], p[2], p[3]}};
            }
        }
        // The suite takes at most 32767 colours a call.
        for (int64_t start = 0; start < width; start += 32767) {
            // The count is passed as int16_t, so wider rows go in pieces: 40000 pixels make one
            // call of 32767 and one of 7233. The colours are converted in place in row.
            const auto count = static_cast<int16_t>(std::min<int64_t>(32767, width - start));
            suite->Convert8(request.sourceMode, request.targetMode, row.data() + start, count);
        }
        uint8_t* to = converted.data() + y * targetRow;
        for (int64_t x = 0; x < width; ++x) {
            const sdk::Color8& c = row[static_cast<std::size_t>(x)];
            uint8_t* p = to + x * targetChannels;
            if (request.targetMode == 0) {
                p[0] = c.bytes[1];
                p[1] = c.bytes[2];
                p[2] = c.bytes[3];
            } else if (request.targetMode == 4) {
                p[0] = c.bytes[3];
            } else {
                std::memcpy(p, c.bytes, 4);
            }
        }
    }
    std::memcpy(block.Data(), converted.data(), converted.size());
    reply.value = 0;
    SendResponse(&reply, sizeof reply);
}

// Lets the host draw the source block into a private 24-bit surface, then copies the drawn colours
// back: over the source block when inPlace is set, otherwise as four bytes a pixel into the second
// block.
void FilterGlobals::OnColorCorrect(const msgBase* message) {
    const auto request = ReadMessage<msgColorCorrect>(message);
    msgColorCorrectResponse reply;
    reply.value = -1;
    const PixelRect rect = request.rect.ToPixelRect();
    const bool inPlace = request.inPlace != 0;
    const int32_t width = rect.Width();
    const int32_t height = rect.Height();
    const int32_t samples = request.samplesPerPixel;
    // The order matters: the cheap limits are tested before any block is opened, and the second
    // block is opened only when the result goes there. The last pixel needs just its samples, not
    // a full pixel step, so 3 pixels of 4 bytes with 3 samples need rows of at least 11 bytes.
    if (rect.IsEmpty() || width > 32767 || height > 32767 || request.bytesPerSample != 1 ||
        samples < 1 || samples > 8 || request.pixelBytes < 1 ||
        request.rowBytes < request.pixelBytes * (width - 1) + samples ||
        !AttachNamedBlock(correctSourceBlock_, request.blockA, request.recreatedA != 0) ||
        (!inPlace &&
         !AttachNamedBlock(correctOutputBlock_, request.blockB, request.recreatedB != 0))) {
        SendResponse(&reply, sizeof reply);
        return;
    }
    const int64_t sourceBytes = int64_t{request.rowBytes} * height;
    const int64_t backRow = (int64_t{width} * samples + 3) / 4 * 4;
    if (sourceBytes > correctSourceBlock_.Size() ||
        (inPlace && backRow * height > correctSourceBlock_.Size()) ||
        (!inPlace && int64_t{width} * height * 4 > correctOutputBlock_.Size())) {
        SendResponse(&reply, sizeof reply);
        return;
    }
    // The surface is kept between requests and allocated again only when the size changes. Its
    // rows are 3 bytes a pixel padded to a multiple of 4, the same length given to DisplaySurface.
    if (width != surfaceWidth_ || height != surfaceHeight_ || surfacePixels_.empty()) {
        surfaceWidth_ = width;
        surfaceHeight_ = height;
        surfacePixels_.assign(static_cast<std::size_t>((width * 3 + 3) / 4 * 4) * height, 0);
    }
    sdk::DisplaySurface surface{width, height, (width * 3 + 3) / 4 * 4, surfacePixels_.data()};
    sdk::PixelMap map{};
    map.version = 0;
    map.bounds = ToSdkRect(rect);
    switch (request.layoutMode) {
        case 2:
            map.imageMode = sdk::kModeCMYKColor;
            break;
        case 3:
            map.imageMode = sdk::kModeLabColor;
            break;
        case 4:
            map.imageMode = sdk::kModeGrayScale;
            break;
        default:
            map.imageMode = sdk::kModeRGBColor;
            break;
    }
    map.rowBytes = request.rowBytes;
    // The step between pixels may exceed the sample count, while planeBytes of 1 says that a
    // pixel's samples lie next to each other.
    map.colBytes = request.pixelBytes;
    map.planeBytes = 1;
    map.baseAddr = correctSourceBlock_.Data();
    const sdk::Rect32 sourceRect = ToSdkRect(rect);
    // The two zeros place the rectangle's top left corner at the surface's origin, so the loops
    // below count from 0 whatever the rectangle's position.
    State().record->displayPixels(&map, &sourceRect, 0, 0, &surface);
    // The alpha sample sits after the colour samples.
    const bool alpha = request.layoutAlpha != 0 && samples > request.layoutChannels;
    std::vector<uint8_t> back;
    if (inPlace) {
        back.assign(static_cast<std::size_t>(backRow * height), 0);
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* dib =
            surfacePixels_.data() + static_cast<std::ptrdiff_t>(y) * surface.rowBytes;
        const uint8_t* src =
            correctSourceBlock_.Data() + static_cast<std::ptrdiff_t>(y) * request.rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* bgr = dib + static_cast<std::ptrdiff_t>(x) * 3;
            if (!inPlace) {
                uint8_t* out =
                    correctOutputBlock_.Data() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4;
                out[0] = bgr[0];
                out[1] = bgr[1];
                out[2] = bgr[2];
                // The surface has no alpha, so it is taken from the source pixel: with 4-byte
                // pixels and 3 colour channels, pixel 2 reads byte 11. Without alpha the pixel is
                // opaque.
                out[3] = alpha ? src[static_cast<std::ptrdiff_t>(x) * request.pixelBytes +
                                     request.layoutChannels]
                               : 255;
            } else {
                uint8_t* out = back.data() + y * backRow + static_cast<std::ptrdiff_t>(x) * 3;
                out[0] = bgr[2];
                out[1] = bgr[1];
                out[2] = bgr[0];
            }
        }
    }
    if (inPlace) {
        std::memcpy(correctSourceBlock_.Data(), back.data(), back.size());
    }
    reply.value = 0;
    SendResponse(&reply, sizeof reply);
}

// A message with done at 0 or above reports progress and gets no reply; a negative done asks
// whether the user has cancelled, and is answered only if so.
void FilterGlobals::OnProgress(const msgBase* message) {
    const auto progress = ReadMessage<msgProgress>(message);
    PluginState& s = State();
    if (progress.done >= 0) {
        if (progress.total <= 0) {
            return;
        }
        // Maps the program's progress into this run's share of the host's bar, in ten-thousandths.
        // With a range of 0.25 to 0.75, done 1 of 2 gives 2500 + 5000 / 2 = 5000.
        const auto start = static_cast<int32_t>(s.progressRangeStart * 10000);
        const auto end = static_cast<int32_t>(s.progressRangeEnd * 10000);
        s.record->progressProc(start + (progress.done * (end - start)) / progress.total, 10000);
        return;
    }
    if (s.record->abortProc() != 0) {
        msgProgress abort;
        abort.total = 1000;
        sendMessage(abort);
    }
}

#pragma once
// The document and the parameter record testhost hands the filter, and the run of one filter
// event through Prepare, Start, Continue and Finish. The document is interleaved RGB (and a
// transparency plane when asked), 1 or 2 bytes per sample (16-bit in 0..32768), with an
// optional 8-bit grey selection of the same size.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/PixelMemory.h"
#include "sdk/FilterPluginSdk.h"

namespace testhost {

// A document's pixel memory, not zeroed when it is made: its loader writes every byte. A
// photograph's worth is offered for large pages, as an editor's tile memory is, so filling it
// does not stop at a fault for every small page.
template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>& /*other*/) {}
    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return reinterpret_cast<T*>(AllocatePixelMemory(n * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t /*n*/) {
        FreePixelMemory(reinterpret_cast<unsigned char*>(memory));
    }
    // Made without a value: left as it is; made with one: that value.
    template <typename U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Values>
    void construct(U* at, Values&&... values) {
        ::new (static_cast<void*>(at)) U(std::forward<Values>(values)...);
    }
    template <typename U>
    bool operator==(const PixelAllocator<U>& /*other*/) const {
        return true;
    }
};
using PixelBytes = std::vector<uint8_t, PixelAllocator<uint8_t>>;

struct Document {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerSample = 1;
    int32_t planes = 3;  // 4 with transparency
    PixelBytes pixels;
    std::vector<uint8_t> selection;  // width * height, empty for none
    // Valid while the pixels may still be filling in the background: wait before any pixel is
    // read or written. Its value, and WaitFilled's, is false when the fill failed; fillError
    // then says why.
    std::shared_future<bool> filled;
    std::string fillError;
    // A flat document's pixels as they were loaded, a checksum of each band of rows
    // (LoadedBandRows), for the report of whether the run changed them.
    std::vector<uint64_t> loadedBands;

    bool WaitFilled() const { return !filled.valid() || filled.get(); }

    // Told of each rectangle the plug-in has finished writing back (after its next call), when
    // set.
    std::function<void(const sdk::Rect32&)> written;

    std::size_t RowBytes() const {
        return static_cast<std::size_t>(width) * planes * bytesPerSample;
    }
};

struct RunOptions {
    bool silent = false;              // playInfo "don't display"
    std::vector<uint8_t> descriptor;  // the descriptor handed to the run; empty: none
    bool lockedTransparency = false;
    int32_t filterCase = 0;  // 0: from the document
    bool use32BitCoordinates = true;
};

struct RunResult {
    int16_t result = 0;                       // the plug-in's last answer
    int16_t failedStep = 0;                   // the selector that answered non-zero, else 0
    std::vector<uint8_t> recordedDescriptor;  // empty when the run recorded none
    bool handleKept = true;                   // the parameters handle is what it was before the run
    bool descriptorKept = true;
};

class FilterHost {
public:
    explicit FilterHost(sdk::FilterEntryProc entry) : entry_(entry) {}

    // One filter event on document; the parameters handle lives across runs.
    RunResult Run(Document& document, const RunOptions& options);

    sdk::Handle parameters = nullptr;

private:
    sdk::FilterEntryProc entry_;
};

}  // namespace testhost

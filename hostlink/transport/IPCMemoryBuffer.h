#pragma once
// A named shared block that begins with its own size: offset 0 holds the
// number of data bytes (int32, little-endian, written by the creator), the
// data follow at offset 4. The OS object is "/emulsor-<uid>-" + Name(); the
// name itself is the logical one that travels in messages.
//
// The creator makes the object exclusively (mode 0600) and grows the block by
// making a larger one, under the next running number when numbering is set.
// A creator given a suffix draw takes a new suffix from it whenever the name
// is taken, at creation and at every growth, so a stale or planted object
// never stops it; its names then differ from prefix + suffix, and the peer
// learns them from the messages. An opener takes the size from the header
// and refuses a header larger than the real object. The creator unlinks its names (SetCreator hands
// that duty over); every holder unmaps on destruction.
//
// Map failures throw InterProcessException and leave the block unmapped.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/SharedMemoryBlock.h"

class IPCMemoryBuffer {
public:
    // The suffix for the draw-th try (1, 2, ...) after a taken name.
    using SuffixDraw = std::function<std::string(int draw)>;
    static constexpr int kSuffixDraws = 16;

    // Creator: maps at once under prefix + suffix (+ running number).
    IPCMemoryBuffer(std::string prefix, std::string suffix, std::int32_t size, bool numbering,
                    SuffixDraw redraw = {});
    // Opener: unmapped until Attach.
    explicit IPCMemoryBuffer(bool numbering);
    ~IPCMemoryBuffer() = default;
    IPCMemoryBuffer(const IPCMemoryBuffer&) = delete;
    IPCMemoryBuffer& operator=(const IPCMemoryBuffer&) = delete;

    // Opener only: drops the current mapping and maps `name`.
    void Attach(const std::string& name);
    // Creator only, and only to a larger size; false when nothing changed.
    bool Grow(std::int32_t newSize);

    unsigned char* Data() const;
    std::int32_t Size() const;
    const std::string& Name() const { return name_; }
    bool IsCreator() const { return creator_; }
    void SetCreator(bool creator);

private:
    void Map();

    bool numbering_;
    std::string name_;
    std::string prefix_;
    std::int32_t size_ = 0;
    bool creator_;
    std::string suffix_;
    std::int32_t nextNumber_ = 0;
    SuffixDraw redraw_;
    platform::SharedMemoryBlock mapping_;
};

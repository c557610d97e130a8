/*
 * Maps a shared block in one of two roles, chosen by the creator flag. The creating constructor,
 * Grow and Attach only set the size or name and leave the work to Map(), which throws on failure.
 * An opener has no mapping before its first Attach, and until then Data() gives null and Size()
 * gives 0. Nothing here locks.
 */
#include "hostlink/transport/IPCMemoryBuffer.h"

#include <bit>
#include <cstring>
#include <utility>

#include "hostlink/transport/InterProcessException.h"
#include "hostlink/transport/SharedSync.h"

static_assert(std::endian::native == std::endian::little,
              "the block header is little-endian and written in native order");

namespace {
constexpr std::size_t kHeaderBytes = 4;
}

IPCMemoryBuffer::IPCMemoryBuffer(std::string prefix, std::string suffix, std::int32_t size,
                                 bool numbering, SuffixDraw redraw)
    : numbering_(numbering),
      prefix_(std::move(prefix)),
      size_(size),
      creator_(true),
      suffix_(std::move(suffix)),
      redraw_(std::move(redraw)) {
    Map();
}

IPCMemoryBuffer::IPCMemoryBuffer(bool numbering) : numbering_(numbering), creator_(false) {}

void IPCMemoryBuffer::Map() {
    using Status = platform::SharedMemoryBlock::Status;
    if (creator_) {
        // The number is taken once per mapping, so redraws of the suffix share it. With prefix
        // "In" and suffix "ab_7_", the first block is "Inab_7_0" and the first growth makes
        // "Inab_7_1".
        const std::int32_t number = nextNumber_++;
        if (size_ < 0) {
            throw InterProcessException("IPC cannot create file mapping");
        }
        // At most 16 names are tried: the present suffix and then 15 draws. A drawn suffix stays
        // in place for later growths.
        for (int draw = 1;; ++draw) {
            name_ = prefix_ + suffix_;
            if (numbering_) {
                name_ += std::to_string(number);
            }
            const Status status = mapping_.Create(transport_detail::ObjectName(name_),
                                                  static_cast<std::size_t>(size_) + kHeaderBytes);
            if (status == Status::kOk) {
                break;
            }
            // The creator never adopts an object: a taken name is a failure, unless a new
            // suffix may be drawn.
            if (status != Status::kExists || !redraw_ || draw == kSuffixDraws) {
                throw InterProcessException("IPC cannot create file mapping");
            }
            suffix_ = redraw_(draw);
        }
        std::memcpy(mapping_.Data(), &size_, sizeof size_);
        return;
    }
    if (mapping_.Open(transport_detail::ObjectName(name_), kHeaderBytes) != Status::kOk) {
        throw InterProcessException("IPC cannot create file mapping");
    }
    std::int32_t size = 0;
    std::memcpy(&size, mapping_.Data(), sizeof size);
    // The header comes from the other process: it may not claim more than
    // the object really holds.
    if (size < 0 || static_cast<std::size_t>(size) > mapping_.Size() - kHeaderBytes) {
        mapping_.Close();
        throw InterProcessException("IPC cannot create file mapping");
    }
    size_ = size;
}

void IPCMemoryBuffer::Attach(const std::string& name) {
    if (creator_) {
        return;
    }
    // Clearing the mapping and size first leaves the block empty when Map() throws, instead of
    // still showing the previous one.
    mapping_.Close();
    size_ = 0;
    name_ = name;
    Map();
}

bool IPCMemoryBuffer::Grow(std::int32_t newSize) {
    if (!creator_ || newSize <= size_) {
        return false;
    }
    // The contents are not carried over, and pointers taken from Data() become invalid. With
    // numbering the name changes too, so the peer needs the new Name().
    mapping_.Close();
    size_ = newSize;
    Map();
    return true;
}

unsigned char* IPCMemoryBuffer::Data() const {
    return mapping_.IsOpen() ? mapping_.Data() + kHeaderBytes : nullptr;
}

std::int32_t IPCMemoryBuffer::Size() const {
    return mapping_.IsOpen() ? size_ : 0;
}

// The flag also switches the role: once it is false, Grow refuses and Attach works. The present
// mapping stays in place.
void IPCMemoryBuffer::SetCreator(bool creator) {
    creator_ = creator;
    mapping_.SetUnlinkOnClose(creator);
}

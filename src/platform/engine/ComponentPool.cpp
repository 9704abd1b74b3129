/*
 * Hands out equal-sized memory slots: Take reuses the slot given back last, else cuts the next one
 * from the current slab. Slabs go back to the heap only in the destructor.
 */
#include "platform/engine/detail/ComponentPool.h"

#include <algorithm>
#include <new>

namespace torvex::detail {

namespace {

// A slab holds this many bytes, or a few slots of a large size.
constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::size_t kMinSlotsPerSlab = 8;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

// A free slot stores the list link in its own memory, so it must be big and aligned enough for
// FreeSlot. Rounding keeps neighbours aligned: 20 bytes at alignment 8 become 24.
SlotPool::SlotPool(std::size_t size, std::size_t align)
    : size_(RoundUp(std::max(size, sizeof(FreeSlot)), std::max(align, alignof(FreeSlot)))),
      align_(std::max(align, alignof(FreeSlot))) {}

SlotPool::~SlotPool() {
    for (std::byte* slab : slabs_) ::operator delete(slab, std::align_val_t(align_));
}

void* SlotPool::Take() {
    std::lock_guard lock(mutex_);
    if (free_) {
        FreeSlot* slot = free_;
        free_ = slot->next;
        return slot;
    }
    if (next_ == end_) {
        // Whole slots only, so next_ lands exactly on end_: 24-byte slots give 2730 per slab,
        // while 10000-byte slots would give 6 and are raised to 8.
        const std::size_t bytes = std::max(kSlabBytes / size_, kMinSlotsPerSlab) * size_;
        // Room is made before the slab is allocated, so push_back cannot throw and leak it.
        if (slabs_.size() == slabs_.capacity()) slabs_.reserve(slabs_.size() * 2 + 8);
        next_ = static_cast<std::byte*>(::operator new(bytes, std::align_val_t(align_)));
        slabs_.push_back(next_);
        end_ = next_ + bytes;
    }
    void* slot = next_;
    next_ += size_;
    return slot;
}

void SlotPool::Give(void* slot) noexcept {
    if (!slot) return;
    std::lock_guard lock(mutex_);
    free_ = new (slot) FreeSlot{free_};
}

}  // namespace torvex::detail

#pragma once
// Storage for components: components of one size share slabs, so the components made one after
// another (and walked in that order by the frame's occasion lists) sit next to each other instead
// of between the scene objects, transforms and index entries made with them.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace torvex::detail {

// Fixed-size slots carved from slabs that the pool keeps until it goes; a freed slot is taken
// again first. Any thread may take and give.
class SlotPool {
public:
    SlotPool(std::size_t size, std::size_t align);
    ~SlotPool();
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    void* Take();
    void Give(void* slot) noexcept;

    std::size_t slotSize() const { return size_; }

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    std::mutex mutex_;
    FreeSlot* free_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::vector<std::byte*> slabs_;
    const std::size_t size_;
    const std::size_t align_;
};

// The pool of slots of one size and alignment (never destroyed: components may outlive statics).
template <std::size_t Size, std::size_t Align>
SlotPool& PoolOf() {
    static SlotPool* pool = new SlotPool(Size, Align);
    return *pool;
}

template <typename T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n != 1) return std::allocator<T>().allocate(n);
        return static_cast<T*>(PoolOf<sizeof(T), alignof(T)>().Take());
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        PoolOf<sizeof(T), alignof(T)>().Give(p);
    }
    template <typename U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace torvex::detail

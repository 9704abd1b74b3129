#pragma once
// Members for the weak collection tests: a plain object with its own hash and equality, and a
// flag that makes it report itself gone the way a destroyed engine object does.

#include <cstdint>
#include <memory>

#include "platform/corelib/Object.h"

namespace weaktest {

struct Item : corelib::Object {
    explicit Item(int k, std::int32_t h = -1) : key(k), hash(h < 0 ? k : h) {}
    int key;
    std::int32_t hash;
    bool alive = true;
    bool IsAlive() const noexcept override { return alive; }
    std::int32_t GetHashCode() const { return hash; }
    bool Equals(const Item& o) const { return key == o.key; }
};

inline std::shared_ptr<Item> MakeItem(int key, std::int32_t hash = -1) { return std::make_shared<Item>(key, hash); }

}  // namespace weaktest

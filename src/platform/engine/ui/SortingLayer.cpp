/*
 * Keeps one process-wide ordered list of named layers, where a layer's index is its drawing-order
 * value. Ids stay fixed while indices shift, so callers hold an id and look its value up when they
 * need it.
 */
#include "platform/engine/ui/SortingLayer.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {
struct Table {
    std::vector<SortingLayer::Layer> layers{{SortingLayer::kDefaultId, SortingLayer::kDefaultName}};
    // Id 0 belongs to the default layer, so added layers count from 1.
    int nextId = 1;
};

Table& T() {
    static Table t;
    return t;
}

const SortingLayer::Layer* ById(int id) {
    for (const auto& l : T().layers)
        if (l.id == id) return &l;
    return nullptr;
}

// A known name returns its existing id and keeps its place, even when `first` is set.
int Insert(std::string name, bool first) {
    if (name.empty()) throw corelib::ArgumentException("A sorting layer needs a name.", "name");
    for (const auto& l : T().layers)
        if (l.name == name) return l.id;
    SortingLayer::Layer layer{T().nextId++, std::move(name)};
    auto& v = T().layers;
    v.insert(first ? v.begin() : v.end(), layer);
    return layer.id;
}
}  // namespace

std::vector<SortingLayer::Layer> SortingLayer::layers() { return T().layers; }

int SortingLayer::Add(std::string name) { return Insert(std::move(name), false); }
int SortingLayer::AddFirst(std::string name) { return Insert(std::move(name), true); }

int SortingLayer::GetLayerValueFromID(int id) {
    const auto& v = T().layers;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].id == id) return static_cast<int>(i);
    // The default's own index may not be 0: after one AddFirst it is 1. The test on kDefaultId
    // ends the recursion.
    return id == kDefaultId ? 0 : GetLayerValueFromID(kDefaultId);
}

int SortingLayer::NameToID(std::string_view name) {
    for (const auto& l : T().layers)
        if (l.name == name) return l.id;
    return kDefaultId;
}

std::string SortingLayer::IDToName(int id) {
    const Layer* l = ById(id);
    return l ? l->name : std::string();
}

bool SortingLayer::IsValid(int id) { return ById(id) != nullptr; }

// Numbering restarts at 1, so ids from before a reset may later belong to other layers.
void SortingLayer::Reset() { T() = Table{}; }

}  // namespace torvex

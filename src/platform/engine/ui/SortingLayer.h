#pragma once
// Sorting layers: a table of named layers, each with an id and a drawing-order value (its place
// in the table: lower values draw first). The default layer (id 0, "Default") is first until
// layers are put before it.

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

class SortingLayer {
public:
    static constexpr int kDefaultId = 0;
    static constexpr const char* kDefaultName = "Default";

    struct Layer {
        int id = 0;
        std::string name;
    };

    // The layers in drawing order.
    static std::vector<Layer> layers();
    // Adds a layer at the end (drawn after every other) and gives its id; a name already in the
    // table gives that layer's id. Throws ArgumentException for an empty name.
    static int Add(std::string name);
    // Adds a layer before every other (drawn first).
    static int AddFirst(std::string name);
    // The drawing-order value of the layer with this id; an id in no layer draws as the default.
    static int GetLayerValueFromID(int id);
    // The id of a layer by name; 0 (the default layer's) for an unknown name.
    static int NameToID(std::string_view name);
    // The name of a layer by id; "" for an unknown id.
    static std::string IDToName(int id);
    static bool IsValid(int id);
    // Back to the default layer alone.
    static void Reset();
};

}  // namespace torvex

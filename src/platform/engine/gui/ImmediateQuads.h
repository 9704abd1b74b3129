#pragma once
// Immediate quad drawing: save the matrix, load the unit-square projection, set a material
// pass, then emit quads as (colour, texture coordinate, vertex) runs between Begin and End.
// Headless: every batch is recorded (the newest kBatchLimit) for tests and the player's log.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/engine/math/Color.h"

namespace torvex {

class Material;

struct QuadVertex {
    Color color;
    float u = 0, v = 0;
    float x = 0, y = 0, z = 0;
};

struct QuadBatch {
    std::string material;  // the pass's material name, "" without one
    int pass = -1;
    bool ortho = false;  // drawn under the unit-square projection
    std::vector<QuadVertex> vertices;
};

class ImmediateQuads {
public:
    static constexpr size_t kBatchLimit = 256;

    static void PushMatrix();
    // Throws corelib::InvalidOperationException on an empty stack.
    static void PopMatrix();
    // The unit square, (0, 0) bottom-left to (1, 1) top-right.
    static void LoadOrtho();
    static void SetPass(const Material* material, int pass);
    // Throws corelib::InvalidOperationException inside a batch.
    static void Begin();
    // Throws corelib::InvalidOperationException outside a batch.
    static void End();
    static void SetColor(const Color& c);
    static void TexCoord(float u, float v);
    // Emits a vertex with the current colour and texture coordinate; throws outside a batch.
    static void Vertex(float x, float y, float z);

    static bool inBatch() noexcept;
    static int matrixDepth() noexcept;

    // Finished batches, oldest first.
    static std::vector<QuadBatch> Batches();
    static size_t batchCount();
    // Every call by name in order (the newest kBatchLimit * 8).
    static std::vector<std::string> Calls();
    // A text listing of the recorded batches.
    static std::string Dump();
    static void Clear();
    // Clears the records and the state (engine reset, tests).
    static void Reset();
};

}  // namespace torvex

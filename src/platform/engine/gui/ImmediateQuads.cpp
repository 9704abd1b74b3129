/*
 * Calls build up a current pass, projection flag, colour and texture coordinate in one shared
 * state, and quads are recorded from it. Begin copies the pass and the flag into a new batch,
 * Vertex stamps colour and coordinate on each point, and End moves the batch into a bounded
 * history. SetPass and LoadOrtho must therefore come before Begin to affect that batch. Matrix
 * calls are also forwarded to ImmediateDraw.
 */
#include "platform/engine/gui/ImmediateQuads.h"

#include <deque>
#include <sstream>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/ImmediateDraw.h"
#include "platform/engine/assets/Material.h"

namespace torvex {

namespace {

// Deques let the oldest entry be dropped cheaply at the limit. Colour and texture coordinate are
// not reset by End, so they carry over into the next batch.
struct State {
    std::deque<QuadBatch> batches;
    std::deque<std::string> calls;
    bool inBatch = false;
    bool ortho = false;
    int depth = 0;
    std::string material;
    int pass = -1;
    QuadBatch current;
    Color color{1, 1, 1, 1};
    float u = 0, v = 0;
};

State& S() {
    static State* s = new State();
    return *s;
}

void Note(std::string call) {
    auto& c = S().calls;
    c.push_back(std::move(call));
    // The limit is 256 * 8 = 2048 names, so the 2049th call pushes out the oldest.
    if (c.size() > ImmediateQuads::kBatchLimit * 8) c.pop_front();
}

}  // namespace

void ImmediateQuads::PushMatrix() {
    ImmediateDraw::PushMatrix();
    ++S().depth;
    Note("PushMatrix");
}

void ImmediateQuads::PopMatrix() {
    // Checked before forwarding, so an unmatched call never reaches ImmediateDraw and the two
    // depths stay in step.
    if (S().depth == 0) throw corelib::InvalidOperationException("PopMatrix without a matching PushMatrix");
    ImmediateDraw::PopMatrix();
    --S().depth;
    // The flag follows the outermost pair: it drops only when the depth is back to 0.
    if (S().depth == 0) S().ortho = false;
    Note("PopMatrix");
}

void ImmediateQuads::LoadOrtho() {
    ImmediateDraw::LoadOrtho();
    S().ortho = true;
    Note("LoadOrtho");
}

void ImmediateQuads::SetPass(const Material* material, int pass) {
    // Keeps the name and not the pointer, so recorded batches stay readable after the material is
    // gone.
    S().material = material ? material->name() : std::string();
    S().pass = pass;
    Note("SetPass " + S().material + " " + std::to_string(pass));
}

void ImmediateQuads::Begin() {
    if (S().inBatch) throw corelib::InvalidOperationException("Begin inside a batch");
    S().inBatch = true;
    // A snapshot: a SetPass made while the batch is open shows up only in the next one.
    S().current = QuadBatch{S().material, S().pass, S().ortho, {}};
    Note("Begin");
}

void ImmediateQuads::End() {
    if (!S().inBatch) throw corelib::InvalidOperationException("End without Begin");
    S().inBatch = false;
    S().batches.push_back(std::move(S().current));
    // The old value was moved from, so a fresh batch replaces its unspecified contents.
    S().current = QuadBatch{};
    if (S().batches.size() > kBatchLimit) S().batches.pop_front();
    Note("End");
}

void ImmediateQuads::SetColor(const Color& c) { S().color = c; }

void ImmediateQuads::TexCoord(float u, float v) {
    S().u = u;
    S().v = v;
}

void ImmediateQuads::Vertex(float x, float y, float z) {
    if (!S().inBatch) throw corelib::InvalidOperationException("Vertex outside Begin/End");
    S().current.vertices.push_back(QuadVertex{S().color, S().u, S().v, x, y, z});
}

bool ImmediateQuads::inBatch() noexcept { return S().inBatch; }
int ImmediateQuads::matrixDepth() noexcept { return S().depth; }

// Returns copies, so later drawing does not change the result. A batch still open is left out.
std::vector<QuadBatch> ImmediateQuads::Batches() { return {S().batches.begin(), S().batches.end()}; }
size_t ImmediateQuads::batchCount() { return S().batches.size(); }
std::vector<std::string> ImmediateQuads::Calls() { return {S().calls.begin(), S().calls.end()}; }

std::string ImmediateQuads::Dump() {
    std::ostringstream out;
    for (const QuadBatch& b : S().batches) {
        out << "quads material=\"" << b.material << "\" pass=" << b.pass << (b.ortho ? " ortho" : "")
            << " vertices=" << b.vertices.size() << '\n';
        for (const QuadVertex& v : b.vertices)
            out << "  rgba(" << v.color.r << ',' << v.color.g << ',' << v.color.b << ',' << v.color.a << ") uv("
                << v.u << ',' << v.v << ") xyz(" << v.x << ',' << v.y << ',' << v.z << ")\n";
    }
    return out.str();
}

// Leaves an open batch, the matrix depth, the pass and the colour alone, so it can be called in
// the middle of drawing.
void ImmediateQuads::Clear() {
    S().batches.clear();
    S().calls.clear();
}

void ImmediateQuads::Reset() { S() = State{}; }

}  // namespace torvex

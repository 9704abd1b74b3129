/*
 * Turns keys into localised text. Load selects the sub-pack, fetches the file's bytes through the
 * plugged-in functions and swaps in the map that Parse builds; Get reads that map and turns to the
 * handlers for keys it lacks. Everything lives in one process-wide state without a lock. Get does
 * not load by itself, so SetDataLoads and then Load or a language change must come before table
 * lookups.
 */
#include "core/L.h"

#include <memory>
#include <utility>

#include "core/CoreLog.h"
#include "platform/corelib/Type.h"
#include "platform/engine/PreferenceStore.h"

namespace vask {

namespace {

struct State {
    std::unique_ptr<std::map<std::string, std::string>> dic;
    std::vector<std::pair<uint64_t, L::Fallback>> fallbacks;
    uint64_t lastId = 0;
    std::string language;
    L::DataLoads loads;
};

State& S() {
    // Never deleted, so the state stays valid for calls made while other statics are destroyed.
    static State* s = new State();
    return *s;
}

bool Empty(const L::Bytes& b) { return !b || b->empty(); }

}  // namespace

L::Text L::Get(const std::string& key) {
    if (const auto& dic = S().dic) {
        auto it = dic->find(key);
        if (it != dic->end()) return it->second;
    }
    if (S().fallbacks.empty()) return std::nullopt;
    // A copy: a handler may add or remove handlers.
    auto handlers = S().fallbacks;
    Text answer;
    // Every handler runs and each answer replaces the one before, null included: "A" followed by
    // null gives null.
    for (const auto& [id, fn] : handlers) answer = fn(key);
    return answer;
}

std::string L::Format(const std::string& lab, std::span<const corelib::FormatArg> args) {
    Text pattern = Get(lab);
    if (!pattern) return lab;
    return corelib::Format(*pattern, args);
}

std::string L::Language() {
    if (S().language.empty()) {
        std::string stored = torvex::PreferenceStore::GetString(FN_LANGUAGE, DEFAULT_LANGUAGE);
        S().language = stored.empty() ? DEFAULT_LANGUAGE : stored;
    }
    return S().language;
}

void L::SetLanguage(const std::optional<std::string>& language) {
    // The comparison uses the cached value, which is empty until Language or an earlier change
    // fills it, so a first call naming the stored language still saves and reloads.
    if (!language || language->empty() || *language == S().language) return;
    S().language = *language;
    torvex::PreferenceStore::SetString(FN_LANGUAGE, *language);
    // A failed save is only logged; the new language stays in force for this run and the table
    // still reloads.
    try {
        torvex::PreferenceStore::Save();
    } catch (const std::exception& e) {
        corelog::Error(std::string("L.Language: the preference cannot be saved: ") + e.what());
    }
    Load();
}

void L::Load() {
    std::string language = Language();
    const DataLoads& loads = S().loads;
    if (loads.setSub) loads.setSub(language);
    Bytes bytes;
    if (loads.loadExtData) bytes = loads.loadExtData(EXT_FILE, false);
    if (Empty(bytes) && loads.loadInData) bytes = loads.loadInData(IN_FILE, false);
    if (Empty(bytes)) return;
    S().dic = std::make_unique<std::map<std::string, std::string>>(Parse(*bytes));
}

// Scans the bytes once. For "ok=Yes" ended by CR LF, "=" stores the key "ok", CR stores the value
// "Yes", and LF finds no key and adds nothing. Lines without "=" are dropped, spaces are kept and
// a repeated key takes its last value.
std::map<std::string, std::string> L::Parse(std::span<const uint8_t> bytes) {
    std::map<std::string, std::string> out;
    size_t lineStart = 0;   // start of the current line
    size_t keyStart = 0;    // start of the text before the next "="
    bool hasKey = false;
    std::string key;
    auto text = [&](size_t from, size_t to) {
        return std::string(reinterpret_cast<const char*>(bytes.data()) + from, to - from);
    };
    auto endLine = [&](size_t end) {
        if (hasKey) out[key] = text(keyStart, end);
        hasKey = false;
        lineStart = keyStart = end + 1;
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = bytes[i];
        if (b == 0x0A || b == 0x0D) {
            endLine(i);
        } else if (b == 0x3D) {
            key = text(keyStart, i);
            hasKey = true;
            keyStart = i + 1;
        }
    }
    // Stores a last line that has no line break after it.
    if (lineStart < bytes.size() || hasKey) endLine(bytes.size());
    return out;
}

uint64_t L::AddFallback(Fallback handler) {
    uint64_t id = ++S().lastId;
    S().fallbacks.emplace_back(id, std::move(handler));
    return id;
}

void L::RemoveFallback(uint64_t id) {
    auto& f = S().fallbacks;
    for (auto it = f.begin(); it != f.end(); ++it) {
        if (it->first == id) {
            f.erase(it);
            return;
        }
    }
}

size_t L::fallbackCount() { return S().fallbacks.size(); }

void L::SetDataLoads(DataLoads loads) { S().loads = std::move(loads); }

bool L::hasTable() { return S().dic != nullptr; }
size_t L::tableSize() { return S().dic ? S().dic->size() : 0; }

// lastId is left alone, so an id handed out before the reset cannot match a handler added after
// it.
void L::Reset() {
    S().dic.reset();
    S().fallbacks.clear();
    S().language.clear();
    S().loads = DataLoads{};
}

const corelib::Type& L::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<L>("L", "Vask")
                                        .Flags(corelib::TypeFlags::Static)
                                        .Property("Language", &L::Language, &L::SetLanguage)
                                        .Method("Load", &L::Load)
                                        .Method("Get", &L::Get)
                                        .Done();
    return t;
}

}  // namespace vask

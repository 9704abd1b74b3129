/*
 * Keeps typed values in memory and mirrors them to one file. The constructor loads the file
 * through Parse; each Set serializes a changed copy of the whole map, writes it, and only then
 * makes it current. Memory therefore never runs ahead of the file. There is no lock here, so
 * callers must not use one store from several threads while one of them sets values.
 */
#include "platform/device/PersistStore.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/corelib/AtomicFile.h"
#include "platform/engine/Log.h"

namespace device {

namespace {

constexpr std::string_view kHeader = "vask-device-persist 1\n";

// The letters follow the order of the alternatives in Value. Reordering the variant without this
// string and ValueText would write values under the wrong type.
char TypeCode(const PersistStore::Value& v) { return "SILF"[v.index()]; }

std::string ValueText(const PersistStore::Value& v) {
    switch (v.index()) {
        case 0: return std::get<std::string>(v);
        case 1: return std::to_string(std::get<int32_t>(v));
        case 2: return std::to_string(std::get<int64_t>(v));
        default: {
            // The bits are written rather than a decimal number so that the float reads back
            // exactly: 1.0f becomes "3f800000". The buffer holds 8 digits and the terminator.
            uint32_t bits;
            float f = std::get<float>(v);
            std::memcpy(&bits, &f, sizeof bits);
            char buf[9];
            std::snprintf(buf, sizeof buf, "%08x", bits);
            return buf;
        }
    }
}

template <typename T>
bool ParseInt(std::string_view s, T& out, int base = 10) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    // The number must fill the whole text, so "12x" fails, as does a value too large for T.
    // from_chars also takes no leading space or plus sign.
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseValue(char type, std::string_view text, PersistStore::Value& out) {
    switch (type) {
        case 'S': out = std::string(text); return true;
        case 'I': {
            int32_t v;
            if (!ParseInt(text, v)) return false;
            out = v;
            return true;
        }
        case 'L': {
            int64_t v;
            if (!ParseInt(text, v)) return false;
            out = v;
            return true;
        }
        case 'F': {
            uint32_t bits;
            if (text.size() != 8 || !ParseInt(text, bits, 16)) return false;
            float f;
            std::memcpy(&f, &bits, sizeof f);
            out = f;
            return true;
        }
        default: return false;
    }
}

}  // namespace

PersistStore::PersistStore(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return;
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in.good() && !in.eof()) {
        torvex::Log::Error("AndroidTool: cannot read the persistent values file " + path_);
        return;
    }
    // Parse may have filled part of its map before it fails, so it works on a local one and the
    // store stays empty after a refusal.
    std::map<std::string, Value> read;
    if (!Parse(ss.str(), read)) {
        torvex::Log::Error("AndroidTool: refused the corrupted persistent values file " + path_);
        return;
    }
    values_ = std::move(read);
}

// The pointer refers into the current map; a successful Set replaces that map, so don't keep the
// pointer across one.
const PersistStore::Value* PersistStore::Find(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

bool PersistStore::Set(const std::string& name, Value v) {
    auto next = values_;
    next[name] = std::move(v);
    if (!Write(next)) return false;
    values_ = std::move(next);
    return true;
}

bool PersistStore::Parse(const std::string& image, std::map<std::string, Value>& out) {
    std::string_view s(image);
    if (s.substr(0, kHeader.size()) != kHeader) return false;
    size_t pos = kHeader.size();
    size_t count = 0;
    while (pos < s.size()) {
        // The end line must be all that is left and must carry the number of records read, so a
        // cut file or extra bytes after the end are refused.
        if (s.substr(pos) == "end " + std::to_string(count) + "\n") return true;
        size_t eol = s.find('\n', pos);
        if (eol == std::string_view::npos) return false;
        std::string_view head = s.substr(pos, eol - pos);
        size_t sp1 = head.find(' ');
        size_t sp2 = sp1 == std::string_view::npos ? sp1 : head.find(' ', sp1 + 1);
        // The first space must be at index 1, which makes the type exactly one character. "I 3 2"
        // has its spaces at 1 and 3, giving a name of 3 bytes and a value of 2.
        if (sp1 != 1 || sp2 == std::string_view::npos) return false;
        size_t nameLen = 0, valueLen = 0;
        if (!ParseInt(head.substr(sp1 + 1, sp2 - sp1 - 1), nameLen) || !ParseInt(head.substr(sp2 + 1), valueLen))
            return false;
        size_t body = eol + 1;
        // Compares by subtraction, since adding two huge lengths could wrap around and pass.
        if (nameLen > s.size() - body || valueLen > s.size() - body - nameLen) return false;
        size_t end = body + nameLen + valueLen;
        if (end >= s.size() || s[end] != '\n') return false;
        Value v;
        if (!ParseValue(head[0], s.substr(body + nameLen, valueLen), v)) return false;
        // A repeated name keeps its last value, but each record still counts towards the end line.
        out[std::string(s.substr(body, nameLen))] = std::move(v);
        pos = end + 1;
        ++count;
    }
    return false;
}

std::string PersistStore::Serialize(const std::map<std::string, Value>& values) {
    std::string out(kHeader);
    for (const auto& [name, v] : values) {
        std::string text = ValueText(v);
        out += TypeCode(v);
        // Lengths are byte counts, so names and texts may hold spaces and newlines without
        // escaping.
        out += ' ' + std::to_string(name.size()) + ' ' + std::to_string(text.size()) + '\n';
        out += name;
        out += text;
        out += '\n';
    }
    out += "end " + std::to_string(values.size()) + "\n";
    return out;
}

bool PersistStore::Write(const std::map<std::string, Value>& values) const {
    try {
        corelib::AtomicFile::Replace(path_, Serialize(values));
        return true;
    } catch (const corelib::IOException& e) {
        torvex::Log::Error("AndroidTool: cannot write the persistent values file " + path_ + ": " + e.what());
        return false;
    }
}

}  // namespace device

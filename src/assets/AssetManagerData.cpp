// Data files: downloaded copies under the data directory (sub-pack folder first), named by the
// MD5 of their logical name, and the packaged copies among the in-package resources.

#include <string>

#include "assets/AssetManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/TextAsset.h"
#include "util/Encryption.h"
#include "util/MD5.h"
#include "util/VFile.h"

namespace vask {

namespace {

AssetManager::Bytes Unpack(std::vector<uint8_t>& bytes) {
    return util::Encryption::Decompress(bytes, util::Encryption::EN_SKIP);
}

// A file name that stays inside the data directory: relative, no "." or ".." parts.
bool Contained(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part == ".." || part == ".") return false;
        start = end + 1;
    }
    return true;
}

// Whole file, none when missing or empty; the sub-pack folder first when one is selected.
AssetManager::Bytes ReadData(const std::string& fileName) {
    const std::string dat = AssetManager::datPath();
    const std::string sub = AssetManager::subDir();
    AssetManager::Bytes bytes;
    if (!sub.empty()) bytes = io::VFile::ReadFile(dat + sub + fileName);
    if (!bytes) bytes = io::VFile::ReadFile(dat + fileName);
    return bytes;
}

}  // namespace

std::string AssetManager::DataFileName(const std::string& fileName) {
    std::string logical = fileName;
    const std::size_t sep = logical.find_last_of("/\\");
    const std::size_t dot = logical.rfind('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep) && dot + 1 < logical.size())
        logical.erase(dot);
    for (char& c : logical)
        if (c == '\\') c = '/';
    return logical;
}

AssetManager::Bytes AssetManager::LoadData(const std::string& fileName, bool inEnc) {
    const std::string logical = DataFileName(fileName);
    Bytes bytes = ReadData(util::MD5::GetMd5String(logical));
    if (!bytes || bytes->empty()) return LoadInData(logical, inEnc);
    return Unpack(*bytes);
}

AssetManager::Bytes AssetManager::LoadExtData(const std::string& fileName, bool isEnc) {
    if (!Contained(fileName)) {
        torvex::EngineLog::Error("AssetManager.LoadExtData : invalid file name " + fileName);
        return std::nullopt;
    }
    Bytes bytes = ReadData(fileName);
    if (bytes && isEnc) return Unpack(*bytes);
    return bytes;
}

AssetManager::Bytes AssetManager::LoadInData(const std::string& path, bool isEnc) {
    const std::string sub = subDir();
    torvex::Ref<torvex::TextAsset> res;
    if (!sub.empty()) res = torvex::BuiltinResources::Load<torvex::TextAsset>(sub + path);
    if (!res) res = torvex::BuiltinResources::Load<torvex::TextAsset>(path);
    if (!res) return std::nullopt;
    std::vector<uint8_t> bytes = res->bytes();
    torvex::BuiltinResources::UnloadAsset(res.Get());
    if (isEnc) return Unpack(bytes);
    return bytes;
}

}  // namespace vask

#pragma once
// The two catalogue texts.
//
// Packaged tree (in-package resource "Data/dat_asset_tree", a JSON object, format 1):
//   {"format":1,"version":V,"preferredSub":"",
//    "defaultTexture":"<resource path>","defaultAvatar":"","loadingTexture":"","mainFont":"",
//    "commonShader":"","paths":["UI/",...],"subs":["","en",...],"count":N,
//    "assets":[{"name":"x","path":-1,"size":0,"ver":1,"crc":-5,"tag":0,"sub":0,
//               "bundleSize":0,"mark":0},...]}
//   "count" must equal the number of "assets" entries, so a cut-short file is refused.
// Server records (handed in by the scripts, a JSON array):
//   [{"name":"x","sub":"en","ver":3,"crc":"1A2B3C4D","size":1234,"tag":0,"mark":0},...]
//   "crc" is hexadecimal text; "sub", "tag" and "mark" are optional.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/AssetMeta.h"

namespace vask {

struct AssetTreeData {
    int32_t version = 0;
    std::string preferredSub;
    std::string defaultTexture, defaultAvatar, loadingTexture, mainFont, commonShader;
    std::vector<std::string> paths;
    std::vector<std::string> subs;
    std::vector<AssetMetaPtr> assets;
};

struct ServerRecord {
    std::optional<std::string> name;
    std::optional<std::string> sub;
    int32_t ver = 0;
    std::optional<std::string> crc;
    int32_t size = 0;
    int32_t tag = 0;
    int32_t mark = 0;
};

class CatalogueFormat {
public:
    static constexpr int32_t TREE_FORMAT = 1;

    // Throws corelib::InvalidDataException for a text that is not a tree of this format, is cut
    // short, or holds a record without a name.
    static AssetTreeData ParseTree(std::string_view json);
    static std::string WriteTree(const AssetTreeData& tree);

    // The object elements of the array, in order; other elements are skipped. Parse failures of
    // the JSON reader propagate.
    static std::vector<ServerRecord> ParseServerRecords(std::string_view json);
    static std::string WriteServerRecords(const std::vector<ServerRecord>& records);
};

}  // namespace vask

/*
 * Converts the packaged asset tree and the server record list between JSON text and structs. Both
 * directions of the tree share two tables that tie a JSON key to a struct member, so reader and
 * writer can't drift apart on those fields. The two parsers differ in strictness: ParseTree
 * rejects the whole text at the first bad record, while ParseServerRecords skips unusable
 * elements. The writers build the text by hand from the small append helpers, which rely on the
 * caller for brackets and for marking an object's first member.
 */
#include "assets/CatalogueFormat.h"

#include "platform/corelib/Exceptions.h"
#include "util/JsonTable.h"
#include "util/StringUtil.h"

namespace vask {

using json::JsonNode;
using json::JsonTable;

namespace {

// Null for a missing node and for one that is not a table, so callers need a single check.
const JsonTable* TableOf(const json::JsonNodePtr& node) { return node ? node->AsTable() : nullptr; }

// A missing key gives an empty list. An element without text becomes "" and is not dropped,
// because records refer to paths and subs by index and the positions must hold.
std::vector<std::string> Texts(const JsonTable& root, std::string_view key) {
    std::vector<std::string> out;
    const JsonTable* t = TableOf(root.FindValue(key));
    if (!t) return out;
    for (int32_t i = 0; i < t->ArrayCount(); ++i) out.push_back(JsonNode::ToText((*t)[i].get()).value_or(""));
    return out;
}

// Keys and values both pass through here, so quotes and the like inside names are escaped.
void Quote(std::string& sb, std::string_view s) {
    sb += '"';
    sb += util::StringUtil::Escape(s);
    sb += '"';
}

// The comma goes before the member, so the first one in an object must pass first = true.
void Member(std::string& sb, std::string_view key, std::string_view text, bool first = false) {
    if (!first) sb += ',';
    Quote(sb, key);
    sb += ':';
    Quote(sb, text);
}

void Member(std::string& sb, std::string_view key, int32_t value, bool first = false) {
    if (!first) sb += ',';
    Quote(sb, key);
    sb += ':';
    sb += std::to_string(value);
}

// Starts with a comma unconditionally, so the list can't be the first member of its object.
void TextList(std::string& sb, std::string_view key, const std::vector<std::string>& items) {
    sb += ',';
    Quote(sb, key);
    sb += ":[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) sb += ',';
        Quote(sb, items[i]);
    }
    sb += ']';
}

// The text members of the tree's head and the number members of an asset record (after its name
// and path), in the order they are written.
struct TreeText {
    const char* key;
    std::string AssetTreeData::*member;
};
// A row added here is both read and written; no other line in this file needs to change for a new
// text member.
constexpr TreeText kTreeTexts[] = {
    {"preferredSub", &AssetTreeData::preferredSub},     {"defaultTexture", &AssetTreeData::defaultTexture},
    {"defaultAvatar", &AssetTreeData::defaultAvatar},   {"loadingTexture", &AssetTreeData::loadingTexture},
    {"mainFont", &AssetTreeData::mainFont},             {"commonShader", &AssetTreeData::commonShader},
};
struct MetaNumber {
    const char* key;
    int32_t AssetMeta::*member;
};
// Read with GetInt and written as plain numbers, in this order.
constexpr MetaNumber kMetaNumbers[] = {
    {"size", &AssetMeta::size}, {"ver", &AssetMeta::ver},   {"crc", &AssetMeta::crc},
    {"tag", &AssetMeta::tag},   {"sub", &AssetMeta::sub},   {"bundleSize", &AssetMeta::bundleSize},
    {"mark", &AssetMeta::mark},
};

}  // namespace

// Checks the format before reading anything else, then the head, the record count and the records.
// A throw leaves the caller with no partial tree.
AssetTreeData CatalogueFormat::ParseTree(std::string_view json) {
    JsonTable root(json);
    if (root.GetInt("format") != TREE_FORMAT)
        throw corelib::InvalidDataException("asset tree: not of format " + std::to_string(TREE_FORMAT));
    AssetTreeData tree;
    tree.version = root.GetInt("version");
    for (const TreeText& f : kTreeTexts) tree.*f.member = root.GetString(f.key).value_or("");
    tree.paths = Texts(root, "paths");
    tree.subs = Texts(root, "subs");
    const JsonTable* assets = TableOf(root.FindValue("assets"));
    const int32_t count = assets ? assets->ArrayCount() : 0;
    // The FindValue test refuses a text that lacks "count" even when it also has no assets, a case
    // in which comparing numbers alone might find nothing wrong.
    if (!root.FindValue("count") || root.GetInt("count") != count)
        throw corelib::InvalidDataException("asset tree: cut short (" + std::to_string(count) + " of " +
                                            std::to_string(root.GetInt("count")) + " records)");
    tree.assets.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const JsonTable* e = TableOf((*assets)[i]);
        // A record that is not an object ends up with no name and so fails in the same check as a
        // nameless one.
        const std::optional<std::string> name = e ? e->GetString("name") : std::nullopt;
        if (!name || name->empty())
            throw corelib::InvalidDataException("asset tree: record " + std::to_string(i) + " has no name");
        auto m = AssetMeta::Make(*name);
        // 0 is a valid index into paths, so an absent "path" has to become -1 to mean no folder.
        m->path = e->FindValue("path") ? e->GetInt("path") : -1;
        for (const MetaNumber& f : kMetaNumbers) (*m).*f.member = e->GetInt(f.key);
        tree.assets.push_back(std::move(m));
    }
    return tree;
}

// "count" is taken from the list itself, which satisfies the check in ParseTree. The asset
// pointers are dereferenced, so the list must not hold null.
std::string CatalogueFormat::WriteTree(const AssetTreeData& tree) {
    std::string sb = "{";
    Member(sb, "format", TREE_FORMAT, true);
    Member(sb, "version", tree.version);
    for (const TreeText& f : kTreeTexts) Member(sb, f.key, tree.*f.member);
    TextList(sb, "paths", tree.paths);
    TextList(sb, "subs", tree.subs);
    Member(sb, "count", static_cast<int32_t>(tree.assets.size()));
    sb += ",\"assets\":[";
    for (std::size_t i = 0; i < tree.assets.size(); ++i) {
        const AssetMeta& m = *tree.assets[i];
        if (i) sb += ',';
        // The newline only puts each record on its own line; to a JSON reader it is white space.
        sb += "\n{";
        Member(sb, "name", m.name, true);
        Member(sb, "path", m.path);
        for (const MetaNumber& f : kMetaNumbers) Member(sb, f.key, m.*f.member);
        sb += '}';
    }
    sb += "]}\n";
    return sb;
}

// Elements that are not objects and records without a name are left out, so the result can be
// shorter than the array and its indexes need not match.
std::vector<ServerRecord> CatalogueFormat::ParseServerRecords(std::string_view json) {
    std::vector<ServerRecord> out;
    JsonTable root(json);
    for (int32_t i = 0; i < root.ArrayCount(); ++i) {
        const JsonTable* e = TableOf(root[i]);
        if (!e) continue;
        ServerRecord r;
        r.name = e->GetString("name");
        if (!r.name || r.name->empty()) continue;
        r.sub = e->GetString("sub");
        r.ver = e->GetInt("ver");
        r.crc = e->GetString("crc");
        r.size = e->GetInt("size");
        r.tag = e->GetInt("tag");
        r.mark = e->GetInt("mark");
        out.push_back(std::move(r));
    }
    return out;
}

// Optional members are written only when they carry something: sub if not empty, tag and mark if
// not 0. A missing crc is written as "0". A record without a name is written with "", and
// ParseServerRecords would skip it.
std::string CatalogueFormat::WriteServerRecords(const std::vector<ServerRecord>& records) {
    std::string sb = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ServerRecord& r = records[i];
        if (i) sb += ',';
        sb += "\n{";
        Member(sb, "name", r.name.value_or(""), true);
        if (r.sub && !r.sub->empty()) Member(sb, "sub", *r.sub);
        Member(sb, "ver", r.ver);
        Member(sb, "crc", r.crc.value_or("0"));
        Member(sb, "size", r.size);
        if (r.tag) Member(sb, "tag", r.tag);
        if (r.mark) Member(sb, "mark", r.mark);
        sb += '}';
    }
    sb += "]\n";
    return sb;
}

}  // namespace vask

// vask-bundle: builds an asset bundle from a folder of PNG, JPEG, WAV, text and template files.
//
//   vask-bundle <folder> <output> [--name <bundle name>] [--trailer <version> [<checksum>]]
//   vask-bundle --tree <resources folder> <out.json> <version>
//   vask-bundle --server-records <bundles folder> <out.json>
//
// The bundle is named after the folder unless --name is given. --trailer appends the 8-byte
// trailer (version, checksum; both int32 little-endian); without a checksum the CRC-32 of the
// bundle bytes is written.

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/CatalogueWriter.h"
#include "platform/engine/assets/BundleBuilder.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: vask-bundle <folder> <output> [--name <bundle name>] [--trailer <version> [<checksum>]]\n"
                 "       vask-bundle --tree <resources folder> <out.json> <version>\n"
                 "       vask-bundle --server-records <bundles folder> <out.json>\n");
    return 2;
}

std::optional<std::int32_t> ParseInt(std::string_view s) {
    long long v = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        b += 2;
        base = 16;
    }
    auto r = std::from_chars(b, e, v, base);
    if (r.ec != std::errc() || r.ptr != e || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--tree" || args[0] == "--server-records")) {
        try {
            if (args[0] == "--tree" && args.size() == 4) {
                auto version = ParseInt(args[3]);
                if (!version) return Usage();
                vask::CatalogueWriter::WriteTree(std::string(args[2]),
                                                 vask::CatalogueWriter::TreeFromFolder(std::string(args[1]), *version));
                return 0;
            }
            if (args[0] == "--server-records" && args.size() == 3) {
                vask::CatalogueWriter::WriteServerRecords(
                    std::string(args[2]), vask::CatalogueWriter::ServerRecordsFromFolder(std::string(args[1])));
                return 0;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vask-bundle: %s\n", e.what());
            return 1;
        }
        return Usage();
    }
    if (args.size() < 2) return Usage();
    std::filesystem::path folder(args[0]), output(args[1]);
    std::string name = folder.filename().string();
    if (name.empty()) name = folder.parent_path().filename().string();
    std::optional<torvex::BundleTrailer> trailer;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--name" && i + 1 < args.size()) {
            name = std::string(args[++i]);
        } else if (args[i] == "--trailer" && i + 1 < args.size()) {
            auto v = ParseInt(args[++i]);
            if (!v) return Usage();
            trailer = torvex::BundleTrailer{*v, std::nullopt};
            if (i + 1 < args.size() && args[i + 1].substr(0, 2) != "--") {
                auto c = ParseInt(args[++i]);
                if (!c) return Usage();
                trailer->checksum = *c;
            }
        } else {
            return Usage();
        }
    }
    try {
        std::vector<std::string> skipped;
        auto contents = torvex::BundleBuilder::FromFolder(folder, name, &skipped);
        auto bytes = torvex::BundleBuilder::Build(contents, trailer);
        torvex::BundleBuilder::WriteFile(output, bytes);
        for (const auto& s : skipped) std::fprintf(stderr, "vask-bundle: skipped %s (unknown kind)\n", s.c_str());
        std::printf("%s: %zu entries, %zu bytes\n", output.string().c_str(), contents.entries.size(), bytes.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vask-bundle: %s\n", e.what());
        return 1;
    }
    return 0;
}

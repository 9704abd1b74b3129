// vask-bundle: builds an asset bundle from a folder of source files (each through the importer
// registered for its extension: images, sounds, texts, templates, scenes, sprites, atlases, fonts,
// meshes, materials, shaders, data objects), and the catalogue files of a resources folder.
// `vask-bundle --help` lists the options.
//
//   vask-bundle [options] <folder> <output>
//   vask-bundle --tree <resources folder> <out.json> <version>
//   vask-bundle --server-records <bundles folder> <out.json>
//
// The bundle is named after the folder unless --name is given. --trailer appends the 8-byte
// trailer (version, checksum; both int32 little-endian); without a checksum the CRC-32 of the
// bundle bytes is written. Exit code: 0, 1 when the build fails, 2 for a wrong command line.

#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "FolderBundle.h"
#include "assets/CatalogueWriter.h"
#include "platform/engine/assets/EngineImporters.h"

#ifndef VASK_VERSION
// Used when the build does not define the version.
#define VASK_VERSION "unknown"
#endif

namespace {

// Bundle is what runs when neither mode option is given; if both are, the later one on the command
// line wins.
enum class Mode { Bundle, Tree, ServerRecords };

// Filled by the rows of the option table while Parse runs. Checks that involve more than one
// option wait until Positional, since options may come in any order.
struct Options {
    Mode mode = Mode::Bundle;
    // Unset means that main derives the name from the folder, which is different from an empty
    // name: the row reads it with Text, which refuses one.
    std::optional<std::string> name;
    std::optional<torvex::BundleTrailer> trailer;
    bool progress = false;
    bool help = false;
    bool version = false;
};

// Decimal or 0x hexadecimal, from INT32_MIN to UINT32_MAX (kept as its 32 bits).
std::optional<std::int32_t> ParseInt(std::string_view s) {
    long long v = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    int base = 10;
    // A bare "0x" is too short for this branch; it is then read as decimal, stops at the x and is
    // refused because the text was not used up.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        b += 2;
        base = 16;
    }
    auto r = std::from_chars(b, e, v, base);
    // Requiring r.ptr to reach the end refuses trailing text such as "12a". The range is checked
    // in 64 bits, before anything is narrowed.
    if (r.ec != std::errc() || r.ptr != e || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return std::nullopt;
    // Goes through the unsigned type to keep the bit pattern: 0xFFFFFFFF is read as 4294967295 and
    // returned as -1, the same result as for "-1".
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Fail throws a UsageError that carries the option's name, so the dereference below is reached
// only with a value.
std::int32_t Int(vask::cli::Args& a, std::string_view text) {
    auto v = ParseInt(text);
    if (!v) a.Fail("'" + std::string(text) + "' is not a 32-bit number");
    return *v;
}

// One table serves both Parse and the usage text, so an option added here is accepted and listed
// at once. The lambdas capture nothing because a row stores a plain function pointer.
const std::vector<vask::cli::Option<Options>>& Rows() {
    static const std::vector<vask::cli::Option<Options>> rows = {
        {"--name", "NAME", "the bundle's name (default: the folder's name)",
         [](Options& o, vask::cli::Args& a) { o.name = a.Text(); }},
        {"--trailer", "V [C]", "append the trailer: version V and checksum C (default: the CRC-32 of the bundle)",
         [](Options& o, vask::cli::Args& a) {
             // The version is required and read first. The next argument is taken as the checksum
             // only if it parses as a number: in "--trailer 7 assets out", assets stays the folder
             // and the checksum stays unset.
             o.trailer = torvex::BundleTrailer{Int(a, a.Value()), std::nullopt};
             if (auto c = a.MaybeValue([](std::string_view s) { return ParseInt(s).has_value(); }))
                 o.trailer->checksum = Int(a, *c);
         }},
        {"--progress", "", "show entries done and bytes on standard error (the default on a terminal)",
         [](Options& o, vask::cli::Args&) { o.progress = true; }},
        {"--tree", "", "write the asset tree of <resources folder> to <out.json> with <version>",
         [](Options& o, vask::cli::Args&) { o.mode = Mode::Tree; }},
        {"--server-records", "", "write the server records of <bundles folder> to <out.json>",
         [](Options& o, vask::cli::Args&) { o.mode = Mode::ServerRecords; }},
        {"--help", "", "print this text and exit", [](Options& o, vask::cli::Args&) { o.help = true; }},
        {"--version", "", "print the version and exit", [](Options& o, vask::cli::Args&) { o.version = true; }},
    };
    return rows;
}

std::string UsageText() {
    // The seven spaces before the second and third forms line them up under the first, which
    // follows "usage: ".
    return vask::cli::Usage(
        "vask-bundle [options] <folder> <output>\n"
        "       vask-bundle --tree <resources folder> <out.json> <version>\n"
        "       vask-bundle --server-records <bundles folder> <out.json>\n\n"
        "Packs the files directly in <folder>, in name order, each named by its file name without extension:\n"
        ".png .jpg .jpeg: texture, .wav: audio clip, .txt .json .bytes .csv .xml .lua: text asset, .template:\n"
        "object template. Other files are skipped (never read) and listed on standard error.",
        Rows());
}

// Fills `o` from the options and returns the other arguments, with their count checked for the
// mode. Outside help and version the result has exactly 3 items for --tree and 2 otherwise, which
// is what lets main index it directly.
std::vector<std::string> Positional(const std::vector<std::string_view>& args, Options& o) {
    auto rest = vask::cli::Parse(args, Rows(), o);
    // Help and version need no arguments, so the result may have any length here; main must not
    // index it in that case.
    if (o.help || o.version) return rest;
    if (o.mode != Mode::Bundle && o.name) throw vask::cli::UsageError("--name: only for building a bundle");
    if (o.mode != Mode::Bundle && o.trailer) throw vask::cli::UsageError("--trailer: only for building a bundle");
    const std::size_t want = o.mode == Mode::Tree ? 3 : 2;
    const char* what = o.mode == Mode::Tree            ? "--tree takes <resources folder> <out.json> <version>"
                       : o.mode == Mode::ServerRecords ? "--server-records takes <bundles folder> <out.json>"
                                                       : "a bundle build takes <folder> <output>";
    if (rest.size() < want) throw vask::cli::UsageError(std::string("missing arguments: ") + what);
    // rest[want] is the first argument too many, so the message names that one.
    if (rest.size() > want) throw vask::cli::UsageError("unexpected argument '" + rest[want] + "': " + what);
    return rest;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    Options o;
    std::vector<std::string> rest;
    try {
        // Looked for before parsing, so --help works even beside an unknown option or missing
        // arguments. `rest` then stays empty.
        if (vask::cli::Has(args, "--help")) o.help = true;
        else rest = Positional(args, o);
        // Checked here so that a bad version counts as a wrong command line, with exit code 2, and
        // not as a failed build. The help and version tests come first because rest[2] may not
        // exist with them.
        if (o.mode == Mode::Tree && !o.help && !o.version && !ParseInt(rest[2]))
            throw vask::cli::UsageError("--tree: the version '" + rest[2] + "' is not a 32-bit number");
    } catch (const vask::cli::UsageError& e) {
        std::fprintf(stderr, "vask-bundle: %s\nRun 'vask-bundle --help' for the options.\n", e.what());
        return 2;
    }
    if (o.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("vask-bundle %s\n", VASK_VERSION);
        return 0;
    }
    // Each library's importers for the entry kinds it owns.
    torvex::RegisterEngineImporters();
    try {
        if (o.mode == Mode::Tree) {
            // The version was already parsed once above, so this dereference has a value.
            vask::CatalogueWriter::WriteTree(rest[1], vask::CatalogueWriter::TreeFromFolder(rest[0], *ParseInt(rest[2])));
            return 0;
        }
        if (o.mode == Mode::ServerRecords) {
            vask::CatalogueWriter::WriteServerRecords(rest[1], vask::CatalogueWriter::ServerRecordsFromFolder(rest[0]));
            return 0;
        }
        vask::bundle::FolderBundleJob job;
        job.folder = rest[0];
        job.output = rest[1];
        job.name = o.name ? *o.name : job.folder.filename().string();
        // A path that ends in a slash has an empty filename: for "art/icons/" the parent path is
        // "art/icons", which gives "icons".
        if (job.name.empty()) job.name = job.folder.parent_path().filename().string();
        job.trailer = o.trailer;
        job.progress = o.progress || isatty(2);
        auto result = vask::bundle::BuildFolderBundle(job);
        // Skipped files are listed on standard error, which leaves standard output with just the
        // result line.
        for (const auto& s : result.skipped) std::fprintf(stderr, "vask-bundle: skipped %s (unknown kind)\n", s.c_str());
        std::printf("%s: %zu entries, %llu bytes\n", job.output.string().c_str(), result.entries,
                    static_cast<unsigned long long>(result.bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vask-bundle: %s\n", e.what());
        return 1;
    }
    return 0;
}

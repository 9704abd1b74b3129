// vask-pack-scripts: packs every .lua file under SRC into the scramble-and-gzip container the
// script loader reads, keeping the relative paths, into OUT.
//
//   vask-pack-scripts SRC OUT

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/corelib/AtomicFile.h"
#include "util/Encryption.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vask-pack-scripts SRC OUT\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path src(argv[1]), out(argv[2]);
    try {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(src)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".lua") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad()) throw std::runtime_error("cannot read " + entry.path().string());
            if (text.empty()) text = "\n";  // an empty container would read as a missing script
            // A fixed header time keeps the output the same from build to build.
            auto packed = vask::util::Encryption::Compress(std::string_view(text), vask::util::Encryption::EN_SKIP, 1);
            if (!packed) throw std::runtime_error("cannot pack " + entry.path().string());
            const fs::path target = out / fs::relative(entry.path(), src);
            // A failed write throws and leaves the script that was there.
            corelib::AtomicFile::Replace(target.string(), *packed);
            ++count;
        }
        std::printf("%s: %d scripts packed\n", out.string().c_str(), count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vask-pack-scripts: %s\n", e.what());
        return 1;
    }
    return 0;
}

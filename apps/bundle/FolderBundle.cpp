/*
 * Packs the files directly in a folder into one bundle in two passes. The first sorts the files,
 * plans the entries of those with a known importer, refuses duplicates and adds up the sizes; the
 * second goes through the same inputs in the same order and copies or imports each one. Planning
 * comes first because the writer is given the entry count when it is constructed, so a folder that
 * fails planning throws before a writer exists. Progress sits beside the second pass and is fed
 * both by the loop and by the writer's copy callback.
 */
#include "FolderBundle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/BundleImporter.h"
#include "platform/engine/assets/BundleStreamWriter.h"

namespace vask::bundle {

namespace fs = std::filesystem;

namespace {

struct Input {
    fs::path file;
    std::vector<torvex::PlannedEntry> entries;
    bool copy;  // one entry whose payload is the file as it stands
    std::uint64_t size;
};

// "entries done/total, bytes done of total", rewritten in place on a terminal.
class Progress {
public:
    Progress(bool on, std::size_t entries, std::uint64_t bytes)
        : on_(on), tty_(isatty(2) != 0), entries_(entries), bytes_(bytes) {}
    // Ends the line that was being rewritten with "\r". It also runs when an exception unwinds the
    // build, so the error text starts on a line of its own.
    ~Progress() {
        if (on_ && tty_ && shown_) std::fputc('\n', stderr);
    }
    // Has to come before the copy of the entry it announces: it sets base_, to which Copied adds
    // the bytes of the current file.
    void Entry(std::size_t done, std::uint64_t bytesBefore) {
        done_ = done;
        base_ = bytesBefore;
        Show(bytesBefore, true);
    }
    // Static with a void* so that it fits a plain callback pointer. `bytes` is taken as the count
    // since the start of this file, not as an increment.
    static void Copied(void* self, std::uint64_t bytes) {
        auto* p = static_cast<Progress*>(self);
        p->Show(p->base_ + bytes, false);
    }

private:
    void Show(std::uint64_t bytes, bool always) {
        // With the last report at 0, a call at 10 MiB prints nothing and one at 16 MiB prints. The
        // subtraction is unsigned, so within an entry the count must not drop below lastShown_.
        if (!on_) return;
        // Within an entry: every 16 MiB.
        if (!always && bytes - lastShown_ < (std::uint64_t{16} << 20)) return;
        lastShown_ = bytes;
        std::fprintf(stderr, "%svask-bundle: %zu/%zu entries, %.1f of %.1f MB%s", tty_ ? "\r" : "", done_, entries_,
                     static_cast<double>(bytes) / 1e6, static_cast<double>(bytes_) / 1e6, tty_ ? "" : "\n");
        std::fflush(stderr);
        shown_ = true;
    }
    bool on_, tty_;
    std::size_t entries_, done_ = 0;
    std::uint64_t bytes_, base_ = 0, lastShown_ = 0;
    bool shown_ = false;
};

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

FolderBundleResult BuildFolderBundle(const FolderBundleJob& job) {
    std::error_code ec;
    if (!fs::is_directory(job.folder, ec)) throw std::runtime_error(Quoted(job.folder) + " is not a folder");
    std::vector<fs::path> files;
    for (fs::directory_iterator it(job.folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) throw std::runtime_error("cannot list " + Quoted(job.folder) + ": " + ec.message());
    // Directory iteration has no defined order; sorting gives the same entry order on each run.
    std::sort(files.begin(), files.end());

    FolderBundleResult result;
    std::vector<Input> inputs;
    // Keyed by name and kind together: a.png and a.txt may both give an "a", but a.png and a.jpg
    // would both give the texture "a" and are refused.
    std::map<std::pair<std::string, torvex::AssetKind>, fs::path> seen;
    std::uint64_t total = 0;
    std::uint32_t entryCount = 0;
    for (const auto& f : files) {
        const auto importer = torvex::BundleImporters::Find(f.extension().string());
        if (!importer) {
            result.skipped.push_back(f.filename().string());
            continue;
        }
        // Compares the files themselves, so another spelling of the path or a link still matches.
        // An output that does not exist yet gives false, and its error code is ignored.
        if (fs::equivalent(f, job.output, ec))
            throw std::runtime_error("the output " + Quoted(job.output) + " is one of the inputs");
        std::vector<torvex::PlannedEntry> planned;
        try {
            planned = *torvex::BundleImporters::PlanFile(f);
        } catch (const corelib::Exception& e) {
            throw std::runtime_error(e.Message());  // it names the file
        }
        for (const auto& p : planned) {
            auto [at, added] = seen.try_emplace({p.name, p.kind}, f);
            if (!added)
                throw std::runtime_error(Quoted(at->second) + " and " + Quoted(f) + " both give the " +
                                         std::string(torvex::AssetKindName(p.kind)) + " '" + p.name + "'");
        }
        const std::uint64_t size = fs::file_size(f, ec);
        if (ec) throw std::runtime_error("cannot read " + Quoted(f) + ": " + ec.message());
        entryCount += static_cast<std::uint32_t>(planned.size());
        // A plain copy writes only entries[0], so a file that plans several entries has to go
        // through its importer even when the importer allows copying.
        const bool copy = importer->copiesFile && planned.size() == 1;
        inputs.push_back({f, std::move(planned), copy, size});
        total += size;
    }
    if (fs::equivalent(job.folder, job.output, ec) || fs::is_directory(job.output, ec))
        throw std::runtime_error("the output " + Quoted(job.output) + " is a folder");

    torvex::BundleStreamWriter writer(job.output, job.name, entryCount);
    Progress progress(job.progress, inputs.size(), total);
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        progress.Entry(i, done);
        if (in.copy) {
            // The writer's errors name the file.
            writer.AddFile(in.entries[0].name, in.entries[0].kind, in.file, &Progress::Copied, &progress);
        } else {
            // The importer registry: each library's importer for its kinds.
            std::vector<torvex::BundleEntry> entries;
            try {
                entries = *torvex::BundleImporters::ImportFile(in.file);
            } catch (const corelib::Exception& e) {
                throw std::runtime_error(e.Message());  // it names the file
            }
            // The entry count given to the writer and the duplicate check both rest on the plan,
            // so an import that departs from it stops the build.
            if (entries.size() != in.entries.size())
                throw std::runtime_error(Quoted(in.file) + ": the importer gave other entries than it planned");
            for (std::size_t k = 0; k < entries.size(); ++k) {
                if (entries[k].name != in.entries[k].name || entries[k].kind != in.entries[k].kind)
                    throw std::runtime_error(Quoted(in.file) + ": the importer gave other entries than it planned");
                writer.Add(entries[k]);
            }
        }
        // Progress counts source bytes, not bundle bytes: after a 3 MB file out of 8 MB in all,
        // the next entry starts at 3.0 of 8.0.
        done += in.size;
    }
    progress.Entry(inputs.size(), done);
    result.entries = entryCount;
    result.bytes = writer.Finish(job.trailer);
    return result;
}

}  // namespace vask::bundle

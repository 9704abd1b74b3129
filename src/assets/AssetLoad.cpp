// Downloaded bundle files and the asynchronous load routine of an asset: downloaded file, then
// HTTP download (whole or in resumable ranges), then the packaged bundle, then the in-package
// resources.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "assets/AssetPreset.h"
#include "assets/BundleFiles.h"
#include "assets/Url.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Format.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/web/WebRequest.h"
#include "util/CFile.h"
#include "util/TorvexExtend.h"
#include "util/VFile.h"

namespace vask {

using torvex::EngineLog;
using torvex::Ref;
using torvex::WebRequest;

namespace {

using util::FilePtr;

// Leading spaces are skipped and text after the digits is ignored, so " 123" gives 123. A missing,
// non-numeric or overflowing value gives 0, which OnLoad treats like an unknown length.
int32_t ParseInt32(const std::optional<std::string>& text) {
    if (!text) return 0;
    int32_t v = 0;
    const char* b = text->data();
    const char* e = b + text->size();
    while (b < e && *b == ' ') ++b;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr == b) return 0;
    return v;
}

// The first byte of a "bytes a-b/total" answer, or -1.
int64_t RangeStart(const std::optional<std::string>& contentRange) {
    if (!contentRange) return -1;
    std::string_view s = *contentRange;
    constexpr std::string_view kUnit = "bytes ";
    if (s.substr(0, kUnit.size()) != kUnit) return -1;
    s.remove_prefix(kUnit.size());
    int64_t v = -1;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end test comes before the dereference, since the number may be the last thing in the
    // text.
    if (r.ec != std::errc() || r.ptr == s.data() + s.size() || *r.ptr != '-') return -1;
    return v;
}

// Separates a file the server does not have from a real failure; OnLoad sets its interrupt flag
// only for the latter.
bool Is404(const WebRequest& r) { return util::TorvexExtend::Is404NotFound(&r); }

void LogFailed(const std::string& name, const WebRequest& r) {
    EngineLog::Error("dl [" + name + "] failed: " + r.error().value_or("unknown error"));
}

// A downloaded file that cannot serve goes, with its resume record.
void Discard(const std::string& name, const std::string& path) {
    EngineLog::Warning("dl [" + name + "] check failed, file deleted");
    // File and record go together: a record left alone would describe a download that no longer
    // exists.
    io::VFile::Delete(path);
    Asset::DeleteUnFinishedInfo(path);
}

// A bundle open from a file, asynchronous or done at once; a refused open falls back to an
// already open bundle of the asset.
class BundleOpen {
public:
    // Exactly one of the two members is used. Without a request done() is true from the start, so
    // the caller's wait loop ends at once.
    BundleOpen(const std::string& path, bool async) {
        if (async) req_ = torvex::AssetBundle::LoadFromFileAsync(path);
        else bundle_ = torvex::AssetBundle::LoadFromFile(path);
    }
    bool done() const { return !req_ || req_->isDone(); }
    Ref<torvex::AssetBundle> result(const std::string& assetName) const {
        Ref<torvex::AssetBundle> b = req_ ? req_->assetBundle() : bundle_;
        // Call this only once done() is true, as the request's bundle is read here.
        return torvex::Alive(b) ? b : AssetManager::FindAssetBundle(assetName);
    }

private:
    std::shared_ptr<torvex::AssetBundleCreateRequest> req_;
    Ref<torvex::AssetBundle> bundle_;
};

}  // namespace

// ---- Partial-download records ----

void Asset::WriteUnFinishedInfo(const std::string& path, int32_t size, int32_t ver, int32_t crc) {
    // The record holds the full size, version and checksum the partial file is meant to reach.
    // Failing to write it throws, so a ranged download does not begin without a record to resume
    // from.
    const auto bytes = BundleFiles::EncodeRecord({size, ver, crc});
    const std::string rp = BundleFiles::RecordPath(path);
    if (!io::VFile::WriteFile(rp, bytes)) throw corelib::IOException("can not write [" + rp + "]");
}

// True means that a record file exists, not that its contents are usable. An empty or unread
// record leaves all three values at 0, which is why callers also require a size of at least 1.
bool Asset::ReadUnFinishedInfo(const std::string& path, int32_t& size, int32_t& ver, int32_t& crc) {
    size = ver = crc = 0;
    const std::string rp = BundleFiles::RecordPath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(rp, ec)) return false;
    // An empty record is deleted by the reader and reads as all 0.
    if (auto bytes = io::VFile::ReadFile(rp)) {
        const UnFinishedInfo info = BundleFiles::ParseRecord(*bytes);
        size = info.size;
        ver = info.ver;
        crc = info.crc;
    }
    return true;
}

void Asset::DeleteUnFinishedInfo(const std::string& path) { io::VFile::Delete(BundleFiles::RecordPath(path)); }

// Decides whether a partial file may be continued. Version and checksum must match the current
// record and the size must match what the server announces now; a record for 5000 bytes is useless
// once the server reports 5100. Otherwise both files are deleted and the download starts at byte
// 0.
bool Asset::CheckUnFinishedInfo(const std::string& path, int32_t size) {
    int32_t s, v, c;
    if (ReadUnFinishedInfo(path, s, v, c) && v == mMeta->ver && c == mMeta->crc && s >= 1 && s == size) return true;
    DeleteUnFinishedInfo(path);
    io::VFile::Delete(path);
    return false;
}

// Compares the version and checksum obtained from the file with the asset's record. Success is
// remembered in the CrcChecked tag; failure deletes the file, so do not call this on one that must
// survive.
bool Asset::VerifyTrailer(const std::string& path) {
    int32_t ver = 0;
    const int32_t crc = AssetManager::GetAssetCRCAndVer(path, ver);
    if (ver == mMeta->ver && crc == mMeta->crc) {
        mMeta->AddTag(AssetMetaTag::CrcChecked);
        return true;
    }
    Discard(mName, path);
    return false;
}

// True only when the downloaded file can be opened as the current version. It also cleans up on
// the way, so asking may delete a stale file, its record or both.
bool Asset::CheckBundle(const std::string& path) {
    const int64_t length = io::VFile::Length(path);
    // Without a checksum there is nothing to check a downloaded file against, so any such file is
    // removed.
    if (mMeta->crc == 0) {
        if (length > 0) {
            io::VFile::Delete(path);
            DeleteUnFinishedInfo(path);
        }
        return false;
    }
    int32_t s, v, c;
    if (ReadUnFinishedInfo(path, s, v, c)) {
        // The record belongs to the current version. With 1000 recorded and 400 bytes on disk the
        // answer is false and both files stay; at 1000 the file is complete and goes to the
        // trailer check.
        if (v == mMeta->ver && c == mMeta->crc && s >= 1) {
            if (s != length) return false;  // partial: both kept for the next attempt
            // Complete by size: the record goes, the trailer decides.
            DeleteUnFinishedInfo(path);
            return VerifyTrailer(path);
        }
        // The record is for another version or is empty, so its partial file cannot be continued.
        io::VFile::Delete(path);
        DeleteUnFinishedInfo(path);
        return false;
    }
    // With no record and no bytes there is nothing to open; an empty file counts as absent.
    if (length == 0) return false;
    // Spares reading the trailer again until InternalSetAssetMeta clears the tag for a newer
    // version.
    if (mMeta->HasTag(AssetMetaTag::CrcChecked)) return true;
    return VerifyTrailer(path);
}

// Names refused by IsSafeName never count as needing a download. CheckBundle's clean-up applies
// here too.
bool Asset::needDownload() {
    if (!isExternal() || !BundleFiles::IsSafeName(mName)) return false;
    return !CheckBundle(GetExtPath(AssetManager::resPath(), mName + AssetPreset::BUNDLE_EXTENSION));
}

// ---- The load routine ----

LoadRoutine Asset::OnLoad() {
    // 1. Nothing to do, or nothing to load for.
    if (mStatus != STATUS_IDLE) co_return;
    if (HasLiveRes()) {
        Done(false);
        co_return;
    }
    // The bundle is open but nobody refers to the asset, so the main object is not loaded.
    if (torvex::Alive(mBundle) && !hasRefer()) {
        Done(true);
        co_return;
    }
    // 2. Start.
    mPercent = 0.0f;
    // Set before the first co_yield, so another start of the routine while this one is suspended
    // returns at once.
    mStatus = STATUS_LOADING;
    ResetExpiredTime();
    // Tells IsAsync how to load. It starts as the recorded size and is later replaced by the
    // server's or the packaged length.
    int32_t size = mMeta->bundleSize;
    // Remembers that a download or load step failed without stopping the fallbacks. It reaches
    // Done only if they find nothing either.
    bool interrupt = false;
    const std::string exName = mName + AssetPreset::BUNDLE_EXTENSION;

    if (!torvex::Alive(mBundle) && isExternal() && SafeExternalName()) {
        // 3. The downloaded file.
        const std::string path = GetExtPath(AssetManager::resPath(), exName);
        // A stale file may be deleted here; a matching partial one stays for the ranged download
        // below.
        if (CheckBundle(path)) {
            ResetExpiredTime();
            BundleOpen open(path, IsAsync(size));
            while (!open.done()) co_yield true;
            mBundle = open.result(mName);
        }
        // 4. Download.
        if (!torvex::Alive(mBundle) && AssetManager::hasWebAsset()) {
            ResetExpiredTime();
            const std::string url = GetExtUrl(exName);
            EngineLog::Info("dl [" + mName + "] begin");
            // A failed request or a missing Content-Length leaves this at 0, which is below the
            // threshold and so selects the whole download.
            size = 0;
            {
                auto head = WebRequest::Head(Url::Dynamic(url));
                head->Send();
                while (!head->isDone()) co_yield true;
                if (!head->error()) {
                    size = ParseInt32(head->GetResponseHeader("Content-Length"));
                } else if (!Is404(*head)) {
                    LogFailed(mName, *head);
                    interrupt = true;
                }
                head->Dispose();
                ResetExpiredTime();
            }
            // Small or unknown sizes are fetched in one request and written when complete; larger
            // ones go to disk block by block and can be resumed.
            if (size < quickDownSize) {
                // Whole download.
                if (io::VFile::Length(path) > 0) {
                    // A resume record must not outlive this step, or CheckBundle would compare the
                    // new file with the old size.
                    io::VFile::Delete(path);
                    DeleteUnFinishedInfo(path);
                }
                auto get = WebRequest::Get(Url::Dynamic(url));
                get->Send();
                float seen = 0.0f;
                while (!get->isDone()) {
                    const float p = get->downloadProgress();
                    // Only real progress renews the expiry time, so a stalled transfer does not
                    // keep the asset alive.
                    if (p > seen) {
                        seen = p;
                        ResetExpiredTime();
                        mPercent = std::max(mPercent, p);
                    }
                    co_yield true;
                }
                // The bundle is a member and may have been set while this routine was suspended;
                // the answer is then not used.
                if (!torvex::Alive(mBundle)) {
                    if (get->error()) {
                        if (!Is404(*get)) {
                            LogFailed(mName, *get);
                            interrupt = true;
                        }
                    } else {
                        const auto* h = get->downloadHandler();
                        // The length is taken now because the log line below needs it after the
                        // request has been disposed. Writing also comes before Dispose, as the
                        // bytes belong to the handler.
                        const std::size_t n = h ? h->data().size() : 0;
                        bool written = n > 0 && io::VFile::WriteFile(path, h->data());
                        get->Dispose();
                        if (!written) {
                            interrupt = true;
                            EngineLog::Info("can not write [" + mName + "], size=" + std::to_string(n));
                        } else if (!VerifyTrailer(path)) {
                            interrupt = true;
                        } else {
                            mBundle = torvex::AssetBundle::LoadFromFile(path);
                            if (torvex::Alive(mBundle)) {
                                EngineLog::Info("dl [" + mName + "] success");
                            } else {
                                EngineLog::Info("dl [" + mName + "] not bundle");
                                // An open can be refused although the asset's bundle is already
                                // open elsewhere; that one is used before the file is judged
                                // unusable.
                                mBundle = AssetManager::FindAssetBundle(mName);
                                if (!torvex::Alive(mBundle)) {
                                    Discard(mName, path);
                                    interrupt = true;
                                }
                            }
                        }
                    }
                }
            } else {
                // 5. Ranged download of `size` bytes.
                if (!CheckUnFinishedInfo(path, size)) WriteUnFinishedInfo(path, size, mMeta->ver, mMeta->crc);
                // Number of bytes already on disk, and so also the offset of the next block.
                int32_t index = 0;
                FilePtr file;
                const int64_t have = io::VFile::Length(path);
                if (have > 0) {
                    // "r+b" keeps the existing bytes, and the seek places new blocks after them. A
                    // file longer than the announced size cannot be a prefix of it and is started
                    // over.
                    file.reset(std::fopen(path.c_str(), "r+b"));
                    if (file && have <= size && std::fseek(file.get(), 0, SEEK_END) == 0) {
                        index = static_cast<int32_t>(have);
                    } else {
                        if (!file) EngineLog::Error("can not open [" + path + "] to resume");
                        file.reset();
                    }
                }
                // Reached when there was nothing to resume or the old file was unusable; "wb"
                // empties what is left, so counting restarts at 0.
                if (!file) {
                    index = 0;
                    std::error_code ec;
                    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
                    file.reset(std::fopen(path.c_str(), "wb"));
                    if (!file) throw corelib::IOException("can not create [" + path + "]");
                }
                EngineLog::Info(corelib::Format("big res load {0}/{1} ", index, size));
                // When all bytes are already there, no request is sent and the file goes straight
                // to the check.
                if (index < size) {
                    mPercent = static_cast<float>(index) / static_cast<float>(size);
                    // On a data network, permission is sought only if more than quickDownSize is
                    // still to come, so an almost finished download continues unasked.
                    if (AssetManager::isDataNet() && size - index > quickDownSize) {
                        // 0 means no answer yet and 2 means refused. The routine stays suspended
                        // until the callback's receiver sets a value; with no callback installed
                        // the download goes ahead.
                        if (mDataNetPerm == 0 && requestDataNetPerm) {
                            auto self = std::static_pointer_cast<Asset>(shared_from_this());
                            requestDataNetPerm(self);
                            while (mDataNetPerm == 0) co_yield true;
                        }
                        if (mDataNetPerm == 2) interrupt = true;
                    }
                    while (!interrupt && index < size) {
                        // The first request asks for byte 0 alone, which shows whether the server
                        // honours ranges before much is transferred. Later ranges include both
                        // ends: for 1000 bytes and a block size of 400 they are 0-0, 1-401,
                        // 402-802 and 803-999.
                        const int32_t first = index <= 0 ? 0 : index;
                        const int32_t last = index <= 0 ? 0 : std::min(index + dataBlockSize, size - 1);
                        EngineLog::Info(corelib::Format("big res loading {0}-{1}", first, last));
                        auto get = WebRequest::Get(Url::Dynamic(url));
                        get->SetRequestHeader("Range", corelib::Format("bytes={0}-{1}", first, last));
                        get->Send();
                        float seen = 0.0f;
                        while (!get->isDone()) {
                            const float p = get->downloadProgress();
                            if (p > seen) {
                                seen = p;
                                ResetExpiredTime();
                                // Maps progress within the block onto the whole file: half of
                                // 402-802 out of 1000 gives (200 + 402) / 1000 = 0.602. The
                                // maximum below keeps the shown value from moving backwards.
                                const float at = (p * static_cast<float>(last - first) + static_cast<float>(first)) /
                                                 static_cast<float>(size);
                                mPercent = std::max(mPercent, at);
                            }
                            co_yield true;
                        }
                        // Here a 404 counts as a failure too, because the server announced the
                        // file's size before. The bytes written so far and the record stay for the
                        // next attempt.
                        if (get->error()) {
                            interrupt = true;
                            LogFailed(mName, *get);
                            break;
                        }
                        const auto* h = get->downloadHandler();
                        static const std::vector<uint8_t> kNone;
                        // Refers to the handler's own buffer, so the request is disposed only
                        // after the block has been written.
                        const std::vector<uint8_t>& body = h ? h->data() : kNone;
                        const long code = get->responseCode();
                        bool ok = false;
                        if (body.empty()) {
                            EngineLog::Error("dl [" + mName + "] empty block " + std::to_string(first));
                        } else if (code == 206) {
                            const auto asked = static_cast<std::size_t>(last - first) + 1;
                            // The block must begin exactly where the file ends and may not be
                            // longer than asked. A shorter one is accepted: the index advances by
                            // what arrived and the next request continues there.
                            if (RangeStart(get->GetResponseHeader("Content-Range")) != first || body.size() > asked) {
                                EngineLog::Error("dl [" + mName + "] range answer does not start at " +
                                                 std::to_string(first));
                            } else if (std::fwrite(body.data(), 1, body.size(), file.get()) != body.size() ||
                                       std::fflush(file.get()) != 0) {
                                EngineLog::Error("can not write [" + path + "]");
                            } else {
                                // Counted only after write and flush succeed. A later resume goes
                                // by the file's length on disk, so the bytes have to leave the
                                // stream buffer.
                                index += static_cast<int32_t>(body.size());
                                ok = true;
                            }
                        } else if (code == 200) {
                            // The whole file in one answer.
                            if (body.size() != static_cast<std::size_t>(size)) {
                                EngineLog::Error("dl [" + mName + "] whole answer of " + std::to_string(body.size()) +
                                                 " bytes, " + std::to_string(size) + " announced");
                            } else {
                                // Opened with "wb" to drop earlier blocks, since this body starts
                                // at byte 0 again.
                                file.reset(std::fopen(path.c_str(), "wb"));
                                if (!file || std::fwrite(body.data(), 1, body.size(), file.get()) != body.size() ||
                                    std::fflush(file.get()) != 0) {
                                    EngineLog::Error("can not write [" + path + "]");
                                } else {
                                    index = size;
                                    ok = true;
                                }
                            }
                        } else {
                            EngineLog::Error("dl [" + mName + "] block answered " + std::to_string(code));
                        }
                        get->Dispose();
                        if (!ok) {
                            // A failed block keeps the partial file and its record to resume from.
                            interrupt = true;
                            break;
                        }
                        if (index >= size) mPercent = 1.0f;
                    }
                }
                // Closed before the trailer is read and the bundle opened, so that both work on a
                // finished file.
                file.reset();
                // False after any interruption, which leaves the partial file and its record in
                // place.
                if (index >= size) {
                    DeleteUnFinishedInfo(path);
                    if (VerifyTrailer(path)) {
                        ResetExpiredTime();
                        BundleOpen open(path, true);
                        while (!open.done()) co_yield true;
                        mBundle = open.result(mName);
                        if (!torvex::Alive(mBundle)) {
                            // The trailer matched but the body does not open.
                            Discard(mName, path);
                            interrupt = true;
                        }
                    } else {
                        interrupt = true;
                    }
                }
            }
        }
    }

    // 6. The packaged bundle.
    if (!torvex::Alive(mBundle)) {
        // Also reached after a failed download, so the packaged bundle can stand in for one that
        // could not be fetched. A length of 0 or less skips this step.
        const int32_t len = StreamLength(GetExtPath("", exName));
        if (len > 0) {
            size = len;
            // Fills in an unknown size so that a later load can choose between direct and
            // asynchronous opening.
            if (mMeta->bundleSize == 0) mMeta->bundleSize = len;
            const std::string p = GetExtPath(AssetManager::streamPath(), exName);
            BundleOpen open(p, IsAsync(size));
            while (!open.done()) co_yield true;
            mBundle = open.result(mName);
        }
    }

    if (torvex::Alive(mBundle)) {
        // 7. Name the bundle; load only for somebody.
        mBundle->SetName(LowerName());
        // The waits above may have let the object arrive by another way or the last reference go,
        // so both conditions are tested again before the main object is loaded.
        if (HasLiveRes()) {
            Done(false);
            co_return;
        }
        // The bundle stays open here, and a later call with a reference goes on from it without
        // opening the file again.
        if (!hasRefer()) {
            Done(true);
            co_return;
        }
        // 8. The main object.
        Ref<torvex::Object> obj;
        if (!IsAsync(size)) {
            obj = ExtractMain();
        } else {
            ResetExpiredTime();
            // Asks for a scene object of that name first and for an object of any type only if
            // there is none.
            auto r1 = mBundle->LoadAssetAsync(mName, &torvex::SceneObject::StaticType());
            while (!r1->isDone()) co_yield true;
            obj = r1->asset();
            // The bundle may have been unloaded during the wait, so it is tested again before the
            // second request.
            if (!obj && torvex::Alive(mBundle)) {
                auto r2 = mBundle->LoadAssetAsync(mName);
                while (!r2->isDone()) co_yield true;
                obj = r2->asset();
            }
        }
        if (obj) {
            mRes = obj;
            Done(false);
            co_return;
        }
        // The bundle opened but holds no main object under this name. It is unloaded, and the
        // in-package resources are the last source to try.
        interrupt = true;
        UnloadBundle();
    }

    // 9. In-package resources.
    Ref<torvex::Object> res;
    if (!IsAsync(size)) {
        // GetInPath supplies the location inside the package, as this source is addressed by path
        // and not by bundle name.
        res = torvex::BuiltinResources::Load(GetInPath());
    } else {
        ResetExpiredTime();
        auto req = torvex::BuiltinResources::LoadAsync(GetInPath());
        while (!req->isDone()) co_yield true;
        res = req->asset();
    }
    if (res) {
        mRes = res;
        Done(false);
    } else {
        // Nothing was found. The flag tells a load in which some step failed from one in which the
        // asset was merely absent, as after 404 answers.
        Done(interrupt);
    }
}

}  // namespace vask

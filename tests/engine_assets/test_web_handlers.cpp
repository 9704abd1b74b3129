// Texture and audio-clip download handlers: bytes decoded once the body is complete.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <span>
#include <string>

#include "engine_assets/test_web_util.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/assets/WavCodec.h"
#include "platform/engine/web/AssetBundleDownloadHandler.h"
#include "platform/engine/web/AudioClipDownloadHandler.h"
#include "platform/engine/web/TextureDownloadHandler.h"
#include "support/HttpTestServer.h"

namespace {

using torvex::AssetBundleDownloadHandler;
using torvex::AudioClipDownloadHandler;
using torvex::DownloadHandlerKind;
using torvex::TextureDownloadHandler;
using torvex::WebRequest;
using vask::testsupport::HttpFault;
using vask::testsupport::HttpTestServer;
using webtest::Finish;
using webtest::StepUntil;

// Puts a generated PNG, a WAV, some junk text and small bundles on an in-process HTTP server and
// checks what the texture, audio-clip and asset-bundle handlers make of the received bytes. A test
// creates a request, takes its handler by downcast, calls Send, and steps the transfer loop
// through Finish or StepUntil before it asks the handler for the asset. SmallImage and SmallSound
// serve both as the source of the served files and as the expected result, so they must return the
// same data on every call.
std::string AsString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The six pixels all differ, so a flipped row, a swapped column or a wrong channel order shows up.
// Pixel (2,0) is full blue with alpha 0: code that multiplied colour by alpha would lose the blue
// and fail the exact comparison.
torvex::PixelBuffer SmallImage() {
    torvex::PixelBuffer p(3, 2);
    p.Set(0, 0, {255, 0, 0, 255});
    p.Set(1, 0, {0, 255, 0, 128});
    p.Set(2, 0, {0, 0, 255, 0});
    p.Set(0, 1, {1, 2, 3, 4});
    p.Set(1, 1, {250, 251, 252, 253});
    p.Set(2, 1, {9, 8, 7, 6});
    return p;
}

// Interleaved stereo, 100 frames and so 200 floats. The left side is a sine of amplitude 0.5, the
// right side alternates between 0.25 on even and -0.25 on odd frames, so swapped channels cannot
// pass. All values stay inside -1..1, which leaves 16-bit encoding nothing to clip.
torvex::PcmData SmallSound() {
    torvex::PcmData pcm;
    pcm.channels = 2;
    pcm.frequency = 8000;
    for (int i = 0; i < 100; ++i) {
        pcm.samples.push_back(static_cast<float>(std::sin(i * 0.1)) * 0.5f);
        pcm.samples.push_back(i % 2 ? -0.25f : 0.25f);
    }
    return pcm;
}

class WebHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.AddFile("/img.png", AsString(torvex::ImageCodec::EncodePng(SmallImage())));
        server.AddFile("/snd.wav", AsString(torvex::WavCodec::Encode16(SmallSound())));
        server.AddFile("/junk.bin", "definitely not an image or a sound");
    }
    HttpTestServer server;
};

TEST_F(WebHandlerTest, TextureDecodesThePngOnceComplete) {
    // Must be set before Send: the server then holds back the rest of the body until
    // ReleaseSlowBody, which gives the test a moment where only part of the PNG has arrived.
    server.SetFault(HttpFault::SlowBody);
    auto r = WebRequest::GetTexture(server.Url("/img.png?1"));
    auto* h = static_cast<TextureDownloadHandler*>(r->downloadHandler());
    ASSERT_EQ(h->kind(), DownloadHandlerKind::Texture);
    // Without a second argument GetTexture asks for a non-readable texture; the next test passes
    // false to get the pixels.
    EXPECT_TRUE(h->nonReadable());
    r->Send();
    ASSERT_TRUE(StepUntil([&] { return r->downloadedBytes() > 0; }));
    EXPECT_FALSE(h->texture());  // half a PNG is not decoded
    server.ReleaseSlowBody();
    ASSERT_TRUE(Finish(*r));
    auto tex = h->texture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_FALSE(tex->isReadable());
    EXPECT_EQ(h->texture(), tex);  // made once
}

TEST_F(WebHandlerTest, ReadableTextureKeepsThePixels) {
    auto r = WebRequest::GetTexture(server.Url("/img.png?6"), false);
    auto* h = static_cast<TextureDownloadHandler*>(r->downloadHandler());
    EXPECT_FALSE(h->nonReadable());
    r->Send();
    ASSERT_TRUE(Finish(*r));
    auto tex = h->texture();
    ASSERT_TRUE(tex);
    // Stops here if the texture is not readable, before GetPixel is called on it.
    ASSERT_TRUE(tex->isReadable());
    // PNG is lossless, so the pixels are compared exactly, with no tolerance.
    const auto want = SmallImage();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(tex->GetPixel(x, y), want.At(x, y)) << x << "," << y;
}

TEST_F(WebHandlerTest, AudioClipDecodesTheWav) {
    // Both "not stated" and the right type must lead to the same clip; a wrong type is covered in
    // the junk test below.
    for (auto type : {torvex::AudioType::Unknown, torvex::AudioType::Wav}) {
        auto r = WebRequest::GetAudioClip(server.Url("/snd.wav?2"), type);
        auto* h = static_cast<AudioClipDownloadHandler*>(r->downloadHandler());
        ASSERT_EQ(h->kind(), DownloadHandlerKind::AudioClip);
        EXPECT_EQ(h->audioType(), type);
        r->Send();
        ASSERT_TRUE(Finish(*r));
        auto clip = h->audioClip();
        ASSERT_TRUE(clip);
        const auto want = SmallSound();
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_EQ(clip->frequency(), 8000);
        // samples() counts frames, not values: 100 here, while the interleaved data compared below
        // holds 200 floats.
        ASSERT_EQ(clip->samples(), 100);
        // The sound went through 16-bit integers, so each value may be off by up to one step,
        // 1/32767 or about 0.00003.
        for (std::size_t i = 0; i < want.samples.size(); ++i) EXPECT_NEAR(clip->data()[i], want.samples[i], 1.0 / 32767);
    }
}

// Bytes that are no image or sound, and an error answer, give nothing to decode.
TEST_F(WebHandlerTest, NoAssetFromJunkOrFailedRequest) {
    auto tex = WebRequest::GetTexture(server.Url("/junk.bin?3"));
    auto snd = WebRequest::GetAudioClip(server.Url("/junk.bin?4"));
    auto miss = WebRequest::GetTexture(server.Url("/img-missing.png?5"));
    // All three are sent before the first step, so they are in flight together; the shared
    // pointers above keep owning them.
    for (auto* r : {tex.get(), snd.get(), miss.get()}) r->Send();
    ASSERT_TRUE(StepUntil([&] { return tex->isDone() && snd->isDone() && miss->isDone(); }));

    // A body that cannot be decoded is no request error. The transfer succeeded, and the only sign
    // of the junk is the empty asset handle.
    EXPECT_FALSE(tex->error());
    EXPECT_FALSE(static_cast<TextureDownloadHandler*>(tex->downloadHandler())->texture());
    EXPECT_FALSE(static_cast<AudioClipDownloadHandler*>(snd->downloadHandler())->audioClip());
    EXPECT_EQ(miss->error(), "404 Not Found");
    EXPECT_FALSE(static_cast<TextureDownloadHandler*>(miss->downloadHandler())->texture());
    // A WAV announced as another type is not taken for one.
    auto ogg = WebRequest::GetAudioClip(server.Url("/snd.wav?7"), torvex::AudioType::OggVorbis);
    ogg->Send();
    ASSERT_TRUE(Finish(*ogg));
    EXPECT_FALSE(static_cast<AudioClipDownloadHandler*>(ogg->downloadHandler())->audioClip());
}

// A given CRC must match the received bytes; 0 means no check.
TEST_F(WebHandlerTest, BundleCrcIsChecked) {
    // Plain text is enough, since the CRC covers the raw bytes and no bundle is opened in this
    // test.
    const std::string body = "not really a bundle";
    server.AddFile("/b.torvex3d", body);
    const auto good = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    struct Case {
        // The third case flips the lowest bit of the real CRC, the smallest possible difference,
        // and must still be refused.
        std::uint32_t crc;
        bool fails;
    } cases[] = {{0, false}, {good, false}, {good ^ 1u, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crc);
        auto r = WebRequest::GetAssetBundle(server.Url("/b.torvex3d?8"), 7, c.crc);
        auto* h = static_cast<AssetBundleDownloadHandler*>(r->downloadHandler());
        ASSERT_EQ(h->kind(), DownloadHandlerKind::AssetBundle);
        EXPECT_EQ(h->version(), 7u);
        EXPECT_EQ(h->crc(), c.crc);
        r->Send();
        ASSERT_TRUE(Finish(*r));
        // The error is set in the mismatch case only, so reading it below is guarded by the same
        // flag.
        EXPECT_EQ(r->error().has_value(), c.fails);
        if (c.fails) {
            EXPECT_TRUE(r->error()->starts_with("CRC mismatch"));
        }
        // Holds for the failing case too: a CRC mismatch reports an error but leaves the received
        // body readable.
        EXPECT_EQ(h->text(), body);
    }
    // With two arguments the second is the CRC, not the version as in the three-argument call
    // above. The request is never sent, and the temporary lives until the comparison is over, so
    // its handler can still be read.
    EXPECT_EQ(static_cast<AssetBundleDownloadHandler*>(WebRequest::GetAssetBundle("u", 5u)->downloadHandler())->crc(), 5u);
}

// The bundle handler opens what it received; a second copy of an open bundle is refused.
TEST_F(WebHandlerTest, BundleOpensFromTheReceivedBytes) {
    const std::string note = "hello from a bundle";
    torvex::BundleContents contents;
    contents.identity = 0x5EB0001;
    contents.name = "webbundle";
    contents.entries.push_back(torvex::AssetCodec::Text(
        "note", std::span(reinterpret_cast<const std::uint8_t*>(note.data()), note.size())));
    server.AddFile("/web.torvex3d", AsString(torvex::BundleBuilder::Build(contents, torvex::BundleTrailer{3, {}})));

    auto first = WebRequest::GetAssetBundle(server.Url("/web.torvex3d?9"));
    // Same path as the first request, so both handlers receive identical bundle bytes; only the
    // query differs.
    auto second = WebRequest::GetAssetBundle(server.Url("/web.torvex3d?10"));
    auto junk = WebRequest::GetAssetBundle(server.Url("/junk.bin?11"));
    for (auto* r : {first.get(), second.get(), junk.get()}) r->Send();
    ASSERT_TRUE(StepUntil([&] { return first->isDone() && second->isDone() && junk->isDone(); }));

    // The returned bundle stays loaded while the second handler is asked, because the refusal
    // depends on the first copy still being open.
    auto bundle = static_cast<AssetBundleDownloadHandler*>(first->downloadHandler())->assetBundle();
    ASSERT_TRUE(bundle);
    auto text = bundle->LoadAsset<torvex::TextAsset>("note");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), note);
    EXPECT_FALSE(static_cast<AssetBundleDownloadHandler*>(second->downloadHandler())->assetBundle());
    EXPECT_FALSE(static_cast<AssetBundleDownloadHandler*>(junk->downloadHandler())->assetBundle());
    // Comes last: unloading earlier would take away the open copy that makes the second one fail.
    bundle->Unload(true);
}

}  // namespace

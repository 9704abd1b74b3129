// Texture and audio-clip download handlers: bytes decoded once the body is complete.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_assets/test_web_util.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/WavCodec.h"
#include "platform/engine/web/AudioClipDownloadHandler.h"
#include "platform/engine/web/TextureDownloadHandler.h"
#include "support/HttpTestServer.h"

namespace {

using torvex::AudioClipDownloadHandler;
using torvex::DownloadHandlerKind;
using torvex::TextureDownloadHandler;
using torvex::WebRequest;
using vask::testsupport::HttpFault;
using vask::testsupport::HttpTestServer;
using webtest::Finish;
using webtest::StepUntil;

std::string AsString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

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
    server.SetFault(HttpFault::SlowBody);
    auto r = WebRequest::GetTexture(server.Url("/img.png?1"));
    auto* h = static_cast<TextureDownloadHandler*>(r->downloadHandler());
    ASSERT_EQ(h->kind(), DownloadHandlerKind::Texture);
    EXPECT_TRUE(h->nonReadable());
    r->Send();
    ASSERT_TRUE(StepUntil([&] { return r->downloadedBytes() > 0; }));
    EXPECT_EQ(h->pixels(), nullptr);  // half a PNG is not decoded
    server.ReleaseSlowBody();
    ASSERT_TRUE(Finish(*r));
    ASSERT_NE(h->pixels(), nullptr);
    EXPECT_EQ(*h->pixels(), SmallImage());
    EXPECT_FALSE(h->decodeError());
    EXPECT_FALSE(static_cast<TextureDownloadHandler*>(WebRequest::GetTexture("x", false)->downloadHandler())->nonReadable());
}

TEST_F(WebHandlerTest, AudioClipDecodesTheWav) {
    auto r = WebRequest::GetAudioClip(server.Url("/snd.wav?2"), 20);
    auto* h = static_cast<AudioClipDownloadHandler*>(r->downloadHandler());
    ASSERT_EQ(h->kind(), DownloadHandlerKind::AudioClip);
    EXPECT_EQ(h->audioType(), 20);
    r->Send();
    ASSERT_TRUE(Finish(*r));
    ASSERT_NE(h->pcm(), nullptr);
    const auto want = SmallSound();
    EXPECT_EQ(h->pcm()->channels, 2);
    EXPECT_EQ(h->pcm()->frequency, 8000);
    ASSERT_EQ(h->pcm()->frames(), 100);
    for (std::size_t i = 0; i < want.samples.size(); ++i) EXPECT_NEAR(h->pcm()->samples[i], want.samples[i], 1.0 / 32767);
}

// Bytes that are no image or sound, and an error answer, give nothing to decode.
TEST_F(WebHandlerTest, NoAssetFromJunkOrFailedRequest) {
    auto tex = WebRequest::GetTexture(server.Url("/junk.bin?3"));
    auto snd = WebRequest::GetAudioClip(server.Url("/junk.bin?4"));
    auto miss = WebRequest::GetTexture(server.Url("/img-missing.png?5"));
    for (auto* r : {tex.get(), snd.get(), miss.get()}) r->Send();
    ASSERT_TRUE(StepUntil([&] { return tex->isDone() && snd->isDone() && miss->isDone(); }));

    auto* th = static_cast<TextureDownloadHandler*>(tex->downloadHandler());
    EXPECT_EQ(th->pixels(), nullptr);
    EXPECT_TRUE(th->decodeError());
    auto* sh = static_cast<AudioClipDownloadHandler*>(snd->downloadHandler());
    EXPECT_EQ(sh->pcm(), nullptr);
    ASSERT_TRUE(sh->decodeError());
    EXPECT_FALSE(sh->decodeError()->empty());

    EXPECT_EQ(miss->error(), "404 Not Found");
    EXPECT_EQ(static_cast<TextureDownloadHandler*>(miss->downloadHandler())->pixels(), nullptr);
}

}  // namespace

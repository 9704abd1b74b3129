// Image and WAV decoding, and the rectangle packer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/RectPacker.h"
#include "platform/engine/assets/WavCodec.h"
#include "test_assets_support.h"

using namespace torvex;
using assets_test::DataDir;
using assets_test::ReadAll;

TEST(ImageCodec, DecodesTheFixturePngTopRowFirst) {
    auto img = ImageCodec::Decode(ReadAll(DataDir() + "/bundle_src/hero.png"));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width(), 2);
    ASSERT_EQ(img->height(), 2);
    EXPECT_EQ(img->At(0, 0), Rgba8(255, 0, 0, 255));
    EXPECT_EQ(img->At(1, 0), Rgba8(0, 255, 0, 255));
    EXPECT_EQ(img->At(0, 1), Rgba8(0, 0, 255, 255));
    EXPECT_EQ(img->At(1, 1), Rgba8(255, 255, 255, 128));
    // Texture coordinates start at the bottom-left corner.
    EXPECT_EQ(img->SampleClamped(0.1f, 0.1f), Rgba8(0, 0, 255, 255));
    // u = 0.9 picks the right column and v = 0.9 the top row, which is pixel (1, 0) because pixel
    // rows count from the top.
    EXPECT_EQ(img->SampleClamped(0.9f, 0.9f), Rgba8(0, 255, 0, 255));
}

TEST(ImageCodec, PngRoundTripAndRefusals) {
    PixelBuffer p(3, 2);
    // Four different channel values in a corner of a non-square image expose swapped channels,
    // swapped axes and an alpha of 4 being multiplied into the colour.
    p.Set(2, 1, Rgba8(1, 2, 3, 4));
    auto back = ImageCodec::Decode(ImageCodec::EncodePng(p));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    auto png = ImageCodec::EncodePng(p);
    // Half a PNG still has a valid signature, so the refusal has to come from the missing rest; no
    // partly filled image is returned.
    png.resize(png.size() / 2);
    EXPECT_FALSE(ImageCodec::Decode(png));
    EXPECT_FALSE(ImageCodec::Decode(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'}));
    EXPECT_FALSE(ImageCodec::Decode({}));
}

std::vector<std::uint8_t> Image(const std::string& name) { return ReadAll(DataDir() + "/images/" + name); }

// Keeps the first `size` bytes. A size above the input's length would append zeros instead of
// cutting, so callers must pass less than the fixture's length.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Damaged input from outside (downloads, packaged files, bundle tool input) is refused,
// never read out of bounds.
TEST(ImageCodec, RefusesDamagedImages) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"20-byte JPEG whose code-length table overflows", Image("dht20.jpg")},
        {"PNG whose only data chunk is empty", Image("empty_idat_only.png")},
        {"JPEG cut in its scan data", Cut(Image("red_blue.jpg"), 400)},
        {"JPEG cut in its headers", Cut(Image("red_blue.jpg"), 100)},
        {"JPEG signature alone", Cut(Image("red_blue.jpg"), 3)},
        {"PNG signature alone", Cut(ReadAll(DataDir() + "/bundle_src/hero.png"), 8)},
    };
    // The label goes into the failure message, since the byte vectors alone would not tell which
    // case decoded.
    for (const auto& c : cases) EXPECT_FALSE(ImageCodec::Decode(c.bytes)) << c.label;
}

TEST(ImageCodec, DecodesJpegAndAPngWithAnEmptyFirstDataChunk) {
    // An empty data chunk before the real one is allowed.
    auto png = ImageCodec::Decode(Image("empty_first_idat.png"));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width(), 1);
    EXPECT_EQ(png->At(0, 0), Rgba8(10, 20, 30, 40));

    // JPEG is lossy, so each colour channel may be off by 3. Alpha must match exactly: the
    // format's pixels carry none here and the decoder is expected to fill in 255.
    const auto near = [](Rgba8 a, Rgba8 b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3 && a.a == b.a;
    };
    auto rgb = ImageCodec::Decode(Image("red_blue.jpg"));
    ASSERT_TRUE(rgb);
    ASSERT_EQ(rgb->width(), 16);
    ASSERT_EQ(rgb->height(), 8);
    EXPECT_TRUE(near(rgb->At(0, 0), Rgba8(255, 0, 0, 255)));
    // (15, 7) is the last pixel of the 16x8 image, so together with (0, 0) this catches a flipped
    // or shortened decode.
    EXPECT_TRUE(near(rgb->At(15, 7), Rgba8(0, 0, 255, 255)));
    auto gray = ImageCodec::Decode(Image("gray_progressive.jpg"));
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->width(), 8);
    EXPECT_TRUE(near(gray->At(3, 3), Rgba8(128, 128, 128, 255)));
}

TEST(ImageCodec, RefusalsSayWhy) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {Image("dht20.jpg"), "JPEG: "},
        {Image("empty_idat_only.png"), "PNG: "},
        {std::vector<std::uint8_t>{'G', 'I', 'F', '8'}, "neither a PNG nor a JPEG"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ImageCodec::Decode(c.bytes, &why));
        // rfind with start position 0 can match only at the front, so a result of 0 means the
        // message begins with the reason.
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
        // The message must be longer than its prefix: "JPEG: " with nothing after it would not say
        // why.
        EXPECT_GT(why.size(), std::string(c.reason).size()) << why;
    }
}

TEST(ImageCodec, LoadImageLeavesTheTextureAloneOnBadBytes) {
    Player player;
    auto t = Texture2D::Create(128, 128);
    // A failed load reports false and does not throw; the width check after it shows that the old
    // 128-pixel image is still in place.
    EXPECT_FALSE(t->LoadImage(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(t->width(), 128);
    // The second argument gives up script access to the pixels. GetPixel throws from then on,
    // while pixels() still returns the data.
    EXPECT_TRUE(t->LoadImage(ReadAll(DataDir() + "/bundle_src/hero.png"), true));
    EXPECT_EQ(t->width(), 2);
    EXPECT_FALSE(t->isReadable());
    EXPECT_THROW(t->GetPixel(0, 0), corelib::InvalidOperationException);
    EXPECT_EQ(t->pixels().At(0, 0), Rgba8(255, 0, 0, 255));
    auto d = Texture2D::DecodeImage(ReadAll(DataDir() + "/bundle_src/hero.png"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isReadable());
    // The first four signature bytes are not enough to count as a PNG, and the failure comes back
    // as an empty reference.
    EXPECT_FALSE(Texture2D::DecodeImage(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
}

TEST(WavCodec, DecodesTheFixture) {
    PcmData pcm = WavCodec::Decode(ReadAll(DataDir() + "/bundle_src/beep.wav"));
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.frequency, 8000);
    ASSERT_EQ(pcm.frames(), 4);
    EXPECT_EQ(pcm.samples[0], 0.0f);
    EXPECT_EQ(pcm.samples[1], 0.5f);
    EXPECT_EQ(pcm.samples[2], -0.5f);
    // Full positive scale is 32767 / 32768, not 1.0: samples are divided by 32768, which makes 0.5
    // and -0.5 above exact.
    EXPECT_FLOAT_EQ(pcm.samples[3], 32767.0f / 32768.0f);
}

TEST(WavCodec, EncodeDecodeStereoAndFaults) {
    PcmData in;
    in.channels = 2;
    in.frequency = 44100;
    // Samples are interleaved, so four values in two channels make two frames, and samples[2] is
    // the first channel of the second frame.
    in.samples = {0.0f, -1.0f, 0.25f, 1.0f};
    auto bytes = WavCodec::Encode16(in);
    PcmData out = WavCodec::Decode(bytes);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.frames(), 2);
    // One 16-bit step is 1/32768, about 0.00003, so a tolerance of 0.0001 leaves room for rounding
    // but not for a wrong sample.
    EXPECT_NEAR(out.samples[2], 0.25f, 1e-4);

    // Fails when nothing is thrown and when the message lacks `text`. An exception of another type
    // is not caught here, so it fails the whole test.
    auto expectError = [](std::vector<std::uint8_t> b, const char* text) {
        try {
            WavCodec::Decode(b);
            ADD_FAILURE() << "no error for " << text;
        } catch (const corelib::InvalidDataException& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    };
    auto cut = bytes;
    // The chunk header still announces the 8 bytes of four 16-bit samples, but only 5 are left.
    cut.resize(cut.size() - 3);
    expectError(cut, "sample data is truncated");
    auto badFmt = bytes;
    // The RIFF header takes 12 bytes and the chunk header 8, so the format chunk's body starts at
    // byte 20 with the low byte of the format code.
    badFmt[20] = 2;  // format code
    expectError(badFmt, "format code 2");
    auto badBits = bytes;
    // The bits-per-sample field lies 14 bytes into the format chunk's body: 20 + 14 = 34.
    badBits[34] = 12;
    expectError(badBits, "12-bit samples");
    expectError({'R', 'I', 'F', 'F'}, "signature");
    // Twelve bytes hold the complete RIFF/WAVE signature and no chunk, so decoding gets past the
    // signature check and fails on the missing format chunk.
    std::vector<std::uint8_t> onlyHeader(bytes.begin(), bytes.begin() + 12);
    expectError(onlyHeader, "format chunk is missing");
}

// Sample rates the decoder accepts: the header's byte rate is a 32-bit field, so a rate
// whose byte rate fits is written exactly and one whose byte rate does not is refused.
TEST(WavCodec, EncodeSizesAreExactOrRefused) {
    // Reads a little-endian 32-bit field. Each byte is widened to unsigned before its shift,
    // because a top byte of 128 or more shifted by 24 does not fit a signed int; 4,000,000,000 has
    // the top byte 0xEE.
    const auto U32At = [](const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    PcmData fits;
    fits.channels = 2;
    fits.frequency = 1'000'000'000;  // byte rate 4,000,000,000: above INT32_MAX, below UINT32_MAX
    fits.samples = {0.0f, 0.5f};
    const auto bytes = WavCodec::Encode16(fits);
    // Byte 28 holds the byte rate: 1,000,000,000 frames times 2 channels times 2 bytes per sample.
    EXPECT_EQ(U32At(bytes, 28), 4'000'000'000u);
    EXPECT_EQ(WavCodec::Decode(bytes).frequency, 1'000'000'000);

    PcmData tooFast = fits;
    // 2,147,483,647 times 4 bytes per frame is 8,589,934,588, above the 32-bit limit of
    // 4,294,967,295.
    tooFast.frequency = 0x7FFFFFFF;
    EXPECT_THROW(WavCodec::Encode16(tooFast), corelib::ArgumentException);
    PcmData manyChannels = fits;
    manyChannels.channels = 32;
    // This rate is far below the accepted one above, but 32 channels make 64 bytes per frame and
    // 6,144,000,000 bytes per second. The limit is on the product, not on the rate alone.
    manyChannels.frequency = 96'000'000;
    // Thirty-two samples make one whole frame, so the sample count gives no other cause for the
    // refusal.
    manyChannels.samples.assign(32, 0.0f);
    EXPECT_THROW(WavCodec::Encode16(manyChannels), corelib::ArgumentException);
}

TEST(RectPacker, ShelvesWithPaddingInAPowerOfTwoSheet) {
    PackLayout l = RectPacker::Pack({{4, 4}, {2, 2}, {3, 4}}, 1, 64);
    EXPECT_EQ(l.scale, 1.0f);
    // Tallest first: 4x4 at 0, the 3x4 after 1 px of padding; the 2x2 goes to the next shelf,
    // below the 4-pixel row and its padding. 8x4 is too small for that, 8x8 is the sheet.
    EXPECT_EQ(l.sheetWidth, 8);
    EXPECT_EQ(l.sheetHeight, 8);
    // Placements keep the order of the input, not of the packing: index 2 is the 3x4 at x = 4 + 1,
    // and index 1 the 2x2 at y = 4 + 1.
    EXPECT_EQ(l.placements[0].x, 0);
    EXPECT_EQ(l.placements[2].x, 5);
    EXPECT_EQ(l.placements[2].y, 0);
    EXPECT_EQ(l.placements[1].x, 0);
    EXPECT_EQ(l.placements[1].y, 5);
}

TEST(RectPacker, ScalesDownWhenNothingFitsTheMaximum) {
    PackLayout l = RectPacker::Pack({{64, 64}, {64, 64}}, 0, 64);
    // Side by side at full size the two squares need 128 pixels and stacked they need the same
    // height. At half size they are 32 wide each and fill the 64 exactly.
    EXPECT_EQ(l.scale, 0.5f);
    EXPECT_LE(l.sheetWidth, 64);
    EXPECT_EQ(l.placements[0].width, 32);
    // Negative padding is an argument error even though a 1x1 rectangle would fit easily.
    EXPECT_THROW(RectPacker::Pack({{1, 1}}, -1, 64), corelib::ArgumentOutOfRangeException);
}

TEST(Texture2D, PackTexturesCopiesPixelsAndGivesUvRects) {
    Player player;
    auto a = Texture2D::Create(2, 2);
    a->Fill(Rgba8(255, 0, 0, 255));
    auto b = Texture2D::Create(1, 1);
    b->Fill(Rgba8(0, 0, 255, 255));
    auto sheet = Texture2D::Create(1, 1);
    // The null entry must keep its slot: the result has three rects, and the third is the default
    // one.
    Texture2D* in[] = {a.Get(), b.Get(), nullptr};
    auto rects = sheet->PackTextures(in, 1, 64, true);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_FALSE(sheet->isReadable());
    // The width is 2 + 1 of padding + 1 = 4, and the taller texture gives the height of 2.
    EXPECT_EQ(sheet->width(), 4);
    EXPECT_EQ(sheet->height(), 2);
    // a at pixels (0,0)-(1,1), b at (3,0): uv rects from the bottom-left.
    EXPECT_EQ(rects[0], Rect(0.0f, 0.0f, 0.5f, 1.0f));
    // b sits at x = 3 of 4, hence u = 0.75 and a width of 0.25. It lies in the top pixel row, and
    // v counts from the bottom, so it starts at 0.5.
    EXPECT_EQ(rects[1], Rect(0.75f, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(rects[2], Rect());
    EXPECT_EQ(sheet->pixels().At(1, 1), Rgba8(255, 0, 0, 255));
    EXPECT_EQ(sheet->pixels().At(3, 0), Rgba8(0, 0, 255, 255));
    EXPECT_EQ(sheet->pixels().At(2, 0), Rgba8());  // padding
}

TEST(Texture2D, FactsTheSizeEstimatesRead) {
    Player player;
    auto t = Texture2D::Create(512, 256, TextureFormat::RGBA32, true);
    EXPECT_EQ(t->format(), TextureFormat::RGBA32);
    // The larger side decides the chain: 512 halves nine times down to 1, which makes ten levels
    // counting the full-size one.
    EXPECT_EQ(t->mipmapCount(), 10);
    EXPECT_EQ(Texture2D::Create(512, 256)->mipmapCount(), 1);
    auto clip = AudioClip::Create("c", 20000, 2, 8000);
    // The length is 20000 / 8000 = 2.5 seconds; the first number counts samples per channel, so
    // the two channels do not halve it.
    EXPECT_FLOAT_EQ(clip->length(), 2.5f);
    EXPECT_THROW(AudioClip::Create("z", 0, 1, 8000), corelib::ArgumentException);
    auto black = Texture2D::BlackTexture();
    EXPECT_EQ(black->pixels().At(3, 3), Rgba8(0, 0, 0, 255));
    EXPECT_GT(black->GetInstanceID(), 0);
    // Asking again must return the same object, not an equal copy.
    EXPECT_EQ(Texture2D::BlackTexture(), black);
    EXPECT_EQ(Texture2D::WhiteTexture()->pixels().At(0, 0), Rgba8(255, 255, 255, 255));
}

TEST(AudioClip, GetDataCopiesWithoutWrapping) {
    Player player;
    auto clip = AudioClip::Create("c", 3, 1, 100);
    std::vector<float> in = {0.1f, 0.2f, 0.3f, 0.4f};
    // Four values go into a clip of three samples: the call still succeeds, and 0.4 neither wraps
    // to the start nor appears in the reads below.
    ASSERT_TRUE(clip->SetData(in, 0));
    std::vector<float> out(10, -1.0f);
    // From offset 1 two samples are left. The rest of the buffer keeps its -1 filler, which shows
    // that it is neither zeroed nor filled from the start of the clip.
    ASSERT_TRUE(clip->GetData(out, 1));
    EXPECT_EQ(out[0], 0.2f);
    EXPECT_EQ(out[1], 0.3f);
    EXPECT_EQ(out[2], -1.0f);
    // An offset beyond the three samples is reported as false, without an exception.
    EXPECT_FALSE(clip->GetData(out, 4));
}

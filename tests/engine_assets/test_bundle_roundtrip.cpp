// Bundles end to end: built by vask-bundle from the fixture folder, opened (from file, memory,
// asynchronously), typed loads, a template instantiated with its cross-references, refusals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/AnimationController.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/assets/VideoClip.h"
#include "test_assets_support.h"

using namespace torvex;
using namespace assets_test;

namespace {

// Builds a bundle with the command-line tool and follows it through opening, loading,
// instantiating and unloading. SetUp registers the test component and writes a fresh bundle file,
// which the tests open, alter or replace with one assembled in memory. Open bundles sit in a list
// that outlives a test, so TearDown unloads them all; otherwise the next open of the same contents
// would be refused. Direct calls report failure through AssetBundle::lastError, asynchronous ones
// through their request, which advances as the player runs frames.
std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Runs the built tool; gives its exit status.
int RunTool(const std::string& args) {
    std::string cmd = std::string(VASK_BINARY_DIR) + "/apps/bundle/vask-bundle " + args + " > /dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    // A tool ended by a signal has no exit status and gives -1, which still differs from the 0 of
    // success.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The ASSERT in SetUp skips the test body when the tool fails, so a body may rely on the file
// existing. Members are destroyed after TearDown, so the player still exists while bundles are
// unloaded.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestClasses();
        file = dir / "hero.torvex3d";
        ASSERT_EQ(RunTool(Quote(DataDir() + "/bundle_src") + " " + Quote(file) + " --name heroes --trailer 7 305419896"), 0);
    }
    void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }

    // Frames until the operation is done (bounded).
    void FramesUntil(const AsyncOperation& op) {
        // Running frames is what lets the operation finish; the limit turns one that never ends
        // into a test failure instead of a hang.
        for (int i = 0; i < 100000 && !op.isDone(); ++i) player.Frame(0.016f);
        ASSERT_TRUE(op.isDone());
    }

    Player player;
    TempDir dir;
    std::filesystem::path file;
};

}  // namespace

TEST_F(BundleTest, ToolWritesTheTrailerAndSkipsUnknownFiles) {
    auto bytes = ReadAll(file);
    ASSERT_GT(bytes.size(), 8u);
    const std::uint8_t* t = bytes.data() + bytes.size() - 8;
    EXPECT_EQ(t[0] | (t[1] << 8) | (t[2] << 16) | (t[3] << 24), 7);
    // The top byte is widened to unsigned before its shift, which keeps it out of an int's sign
    // bit. 305419896 is 0x12345678, stored as 78 56 34 12.
    EXPECT_EQ(static_cast<std::uint32_t>(t[4] | (t[5] << 8) | (t[6] << 16)) | (static_cast<std::uint32_t>(t[7]) << 24),
              305419896u);
    BundleContents c = BundleFile::Read(bytes);
    EXPECT_EQ(c.name, "heroes");
    std::vector<std::string> names;
    for (const auto& e : c.entries) names.push_back(e.name + ":" + std::string(AssetKindName(e.kind)));
    // The comparison is exact, so an unknown file that slipped in would show as an extra entry.
    // Hero and hero are separate names, differing in case.
    EXPECT_EQ(names, (std::vector<std::string>{"Hero:Template", "beep:AudioClip", "hero:Texture2D", "notes:TextAsset"}));
    // Without a checksum the tool writes the CRC-32 of the bundle bytes.
    auto plain = dir / "plain.torvex3d";
    ASSERT_EQ(RunTool(Quote(DataDir() + "/bundle_src") + " " + Quote(plain) + " --trailer 1"), 0);
    auto pb = ReadAll(plain);
    // The checksum covers everything before the eight trailer bytes. memcmp takes crc as it lies
    // in memory, so the check relies on a little-endian host.
    std::uint32_t crc = torvex::Crc32(std::span<const std::uint8_t>(pb.data(), pb.size() - 8));
    EXPECT_EQ(std::memcmp(&crc, pb.data() + pb.size() - 4, 4), 0);
    EXPECT_NE(RunTool(Quote(dir / "missing") + " " + Quote(dir / "x")), 0);
    EXPECT_NE(RunTool(""), 0);
}

TEST_F(BundleTest, OpenLoadTypedObjectsAndInstantiateTheTemplate) {
    auto b = AssetBundle::LoadFromFile(file.string());
    ASSERT_TRUE(b) << AssetBundle::lastError();
    EXPECT_EQ(b->name(), "heroes");
    EXPECT_GT(b->GetInstanceID(), 0);
    EXPECT_TRUE(b->Contains("notes"));
    EXPECT_FALSE(b->Contains("readme"));
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);

    auto tex = b->LoadAsset<Texture2D>("hero");
    ASSERT_TRUE(tex);
    EXPECT_GT(tex->GetInstanceID(), 0);
    EXPECT_EQ(tex->pixels().At(1, 1), Rgba8(255, 255, 255, 128));
    EXPECT_EQ(b->LoadAsset<Texture2D>("hero"), tex);  // same instance while loaded
    // The name exists, but as a texture, so asking for another type gives none.
    EXPECT_FALSE(b->LoadAsset<AudioClip>("hero"));
    EXPECT_FALSE(b->LoadAsset("nothing"));
    auto clip = b->LoadAsset("beep", &AudioClip::StaticType()).As<AudioClip>();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 4);
    EXPECT_EQ(clip->frequency(), 8000);
    auto text = b->LoadAsset<TextAsset>("notes");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "hello bundle\n");

    auto tpl = b->LoadAsset<SceneObject>("Hero");
    ASSERT_TRUE(tpl);
    EXPECT_GT(tpl->GetInstanceID(), 0);
    EXPECT_TRUE(tpl->IsTemplate());
    auto tplHolder = tpl->GetComponent<Holder>();
    ASSERT_TRUE(tplHolder);
    EXPECT_EQ(tplHolder->awakeCount, 0);  // templates get no occasions

    // No frame runs between this call and the checks below, so Awake of an active object has to
    // happen inside Instantiate.
    auto copy = Instantiate(tpl);
    ASSERT_TRUE(copy);
    EXPECT_LT(copy->GetInstanceID(), 0);
    EXPECT_EQ(copy->layer(), 5);
    EXPECT_EQ(copy->tag(), "Player");
    auto h = copy->GetComponent<Holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->awakeCount, 1);
    EXPECT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->count, -7);
    EXPECT_EQ(h->label, "brave \"one\"");
    // Assets are shared rather than cloned: CopyFieldsFrom assigns icon and sound directly, so the
    // copy holds the very instances loaded above.
    EXPECT_EQ(h->icon, tex);
    EXPECT_EQ(h->sound, clip);
    // References inside the template point at the copy's own objects.
    ASSERT_EQ(copy->transform()->childCount(), 1);
    SceneObject* weapon = copy->transform()->GetChild(0)->sceneObject();
    EXPECT_EQ(weapon->name(), "Weapon");
    EXPECT_FALSE(weapon->activeSelf());
    EXPECT_EQ(weapon->transform()->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(weapon->transform()->localScale(), Vec3(2, 2, 2));
    // Root and child point at each other, so the clone map has to know both before fields are
    // copied. A reference left on the template's own weapon would fail here.
    EXPECT_EQ(h->target.Get(), weapon);
    auto wh = weapon->GetComponent<Holder>();
    ASSERT_TRUE(wh);
    EXPECT_EQ(h->buddy.Get(), wh.Get());
    EXPECT_EQ(wh->target.Get(), copy.Get());
    EXPECT_EQ(wh->label, "sword");
    EXPECT_EQ(wh->awakeCount, 0);  // inactive until activated
    // The child was stored inactive, so its Awake is held back until now and runs within
    // SetActive.
    weapon->SetActive(true);
    EXPECT_EQ(wh->awakeCount, 1);

    // Unloading with objects destroys what was loaded; the copy stays.
    b->Unload(true);
    // A Ref tests false once its object is destroyed, so even the handle used for the call is now
    // empty.
    EXPECT_FALSE(b);
    EXPECT_FALSE(tex);
    EXPECT_FALSE(tpl);
    EXPECT_TRUE(copy);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(BundleTest, SecondOpenOfTheSameBundleIsRefused) {
    auto first = AssetBundle::LoadFromFile(file.string());
    ASSERT_TRUE(first);
    auto bytes = ReadAll(file);
    EXPECT_FALSE(AssetBundle::LoadFromFile(file.string()));
    EXPECT_NE(AssetBundle::lastError().find("already open"), std::string::npos) << AssetBundle::lastError();
    // Being open is decided by the bundle's contents and not by its path, so the same bytes from
    // memory or under another file name are refused as well.
    EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes));
    // A copy of the file elsewhere is the same bundle.
    auto other = dir / "other.torvex3d";
    WriteAll(other, bytes);
    EXPECT_FALSE(AssetBundle::LoadFromFile(other.string()));
    // Unload without objects: the bundle goes, its loaded objects stay; then it opens again.
    auto text = first->LoadAsset<TextAsset>("notes");
    first->Unload(false);
    EXPECT_TRUE(text);
    auto again = AssetBundle::LoadFromMemory(bytes);
    ASSERT_TRUE(again);
    // The reopened bundle does not take over objects from its earlier opening, so it builds a new
    // notes object although the old one still lives.
    EXPECT_NE(again->LoadAsset<TextAsset>("notes"), text);
}

TEST_F(BundleTest, TruncatedAndCorruptedFilesAreRefusedWithAClearError) {
    auto bytes = ReadAll(file);
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* expect;
    };
    auto cut = bytes;
    cut.resize(bytes.size() / 2);
    auto flipped = bytes;
    // One bit changes while the length stays right, so the checksum has to catch it.
    flipped[bytes.size() / 2] ^= 0x01;
    std::vector<Case> cases = {
        {cut, "truncated"},
        {flipped, "corrupted"},
        {{'n', 'o', 't', ' ', 'a', ' ', 'b', 'u', 'n', 'd', 'l', 'e'}, "Not an asset bundle"},
        {{}, "Not an asset bundle"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case; WriteAll truncates, so no tail of a longer
        // case remains.
        auto path = dir / "bad.torvex3d";
        WriteAll(path, c.bytes);
        EXPECT_FALSE(AssetBundle::LoadFromFile(path.string()));
        EXPECT_NE(AssetBundle::lastError().find(c.expect), std::string::npos) << AssetBundle::lastError();
        // A refused file is also named by its path; bytes from memory have none, so only the
        // reason is checked there.
        EXPECT_NE(AssetBundle::lastError().find(path.string()), std::string::npos);
        EXPECT_FALSE(AssetBundle::LoadFromMemory(c.bytes));
        EXPECT_NE(AssetBundle::lastError().find(c.expect), std::string::npos);
    }
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir / "absent.torvex3d").string()));
    EXPECT_NE(AssetBundle::lastError().find("Could not find file"), std::string::npos);
    // A folder where the file should be is refused in our words (the stream library would throw).
    std::filesystem::create_directory(dir / "folder.torvex3d");
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir / "folder.torvex3d").string()));
    EXPECT_NE(AssetBundle::lastError().find("is a folder, not a file"), std::string::npos) << AssetBundle::lastError();
    auto req = AssetBundle::LoadFromFileAsync((dir / "folder.torvex3d").string());
    FramesUntil(*req);
    EXPECT_FALSE(req->assetBundle());
    EXPECT_NE(req->error().find("is a folder, not a file"), std::string::npos) << req->error();
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(BundleTest, AsyncOpenAndLoadArePolledPerFrame) {
    auto req = AssetBundle::LoadFromFileAsync(file.string());
    // Checked before a frame runs: the request starts unfinished and gives no bundle yet.
    EXPECT_FALSE(req->isDone());
    EXPECT_FALSE(req->assetBundle());
    FramesUntil(*req);
    ASSERT_TRUE(req->assetBundle()) << req->error();
    auto load = req->assetBundle()->LoadAssetAsync("hero", &Texture2D::StaticType());
    EXPECT_FALSE(load->isDone());
    FramesUntil(*load);
    ASSERT_TRUE(load->asset());
    // Asynchronous and direct loads share the bundle's loaded objects, so both give one instance.
    EXPECT_EQ(load->asset(), req->assetBundle()->LoadAsset<Texture2D>("hero"));

    // The first request's bundle is still open here, which is why this one is refused.
    auto refused = AssetBundle::LoadFromFileAsync(file.string());
    FramesUntil(*refused);
    EXPECT_FALSE(refused->assetBundle());
    EXPECT_NE(refused->error().find("already open"), std::string::npos);
    auto broken = AssetBundle::LoadFromMemoryAsync({1, 2, 3});
    FramesUntil(*broken);
    EXPECT_FALSE(broken->assetBundle());
    EXPECT_NE(broken->error().find("Not an asset bundle"), std::string::npos);
}

namespace {

// Its registered fields are filled by name from the text of a data entry. loaded is not
// registered, so a true value shows that OnLoaded ran.
class Stats : public DataObject {
public:
    int hp = 0;
    std::string title;
    Ref<torvex::Object> icon;
    bool loaded = false;
    void OnLoaded() override { loaded = true; }
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = [] () -> const corelib::Type& {
            auto b = corelib::Type::Register<Stats>("Test.Stats", "Test");
            b.Base<DataObject>().Flags(corelib::TypeFlags::EngineObject);
            b.Field("hp", &Stats::hp).Field("title", &Stats::title);
            // The member is a plain Object reference while the declared field type is Texture2D,
            // so hand-written accessors convert between them; a null cast in the setter clears the
            // icon.
            b.Field("icon", Texture2D::StaticType(), false,
                    [](const corelib::Value& t) { return RefValue(t.As<std::shared_ptr<Stats>>()->icon); },
                    [](corelib::Value& t, const corelib::Value& v) {
                        auto o = std::dynamic_pointer_cast<torvex::Object>(v.RawObject());
                        t.As<std::shared_ptr<Stats>>()->icon = o ? Ref<torvex::Object>(o.get()) : Ref<torvex::Object>();
                    });
            return b.Done();
        }();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

}  // namespace

// Entries refer to each other by name: sprites and material to the sheet, the atlas to its
// sprites, the material to its shader. Loading one has to follow those names to the instances the
// bundle already holds, which the equality checks confirm. Text, audio and template entries are
// covered by the tool-built bundle in other tests.
TEST_F(BundleTest, EveryAssetKindRoundTripsThroughABundle) {
    DataObject::RegisterClass<Stats>();
    BundleContents c;
    c.name = "kinds";
    PixelBuffer px(4, 2, Rgba8(9, 8, 7, 6));
    c.entries.push_back(AssetCodec::Texture("sheet", px, TextureFormat::Etc2Rgb, 3, TextureWrapMode::Clamp,
                                            TextureFilterMode::Trilinear, false));
    c.entries.push_back(AssetCodec::Sprite("left", "sheet", Rect(0, 0, 2, 2), Vec2(0.5f, 0.0f), 50.0f, Vec4(1, 0, 0, 0)));
    c.entries.push_back(AssetCodec::Sprite("right", "sheet", Rect(2, 0, 2, 2)));
    c.entries.push_back(AssetCodec::Atlas("ui", {"left", "right"}));
    c.entries.push_back(AssetCodec::Shader("Test/Bundled", ShaderBlend::Additive, 3100));
    c.entries.push_back(AssetCodec::Material("mat", "Test/Bundled", "sheet", Color{0.5f, 1, 1, 1}, 2500));
    c.entries.push_back(AssetCodec::Mesh("quad", {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, {{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2}));
    std::vector<std::uint8_t> fontBytes{1, 2, 3};
    c.entries.push_back(AssetCodec::Font("face", fontBytes, 24));
    c.entries.push_back(AssetCodec::Video("intro", 300, 30.0, 640, 360));
    c.entries.push_back(AssetCodec::Controller("anim", {"Idle", "Run"}));
    c.entries.push_back(AssetCodec::Data("stats", "Test.Stats", "hp = 42\ntitle = \"boss\"\nicon = @\"sheet\"\n"));
    auto b = AssetBundle::LoadFromMemory(BundleBuilder::Build(c, BundleTrailer{3, 4}));
    ASSERT_TRUE(b) << AssetBundle::lastError();

    auto sheet = b->LoadAsset<Texture2D>("sheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->format(), TextureFormat::Etc2Rgb);
    EXPECT_EQ(sheet->mipmapCount(), 3);
    EXPECT_EQ(sheet->wrapMode(), TextureWrapMode::Clamp);
    EXPECT_FALSE(sheet->isReadable());
    auto atlas = b->LoadAsset<SpriteAtlas>("ui");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteCount(), 2);
    auto left = atlas->GetSprite("left");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->texture(), sheet);
    // The sheet is 4 by 2 pixels and the sprite takes 2 by 2 from its corner, so the UV edges are
    // 2/4 = 0.5 and 2/2 = 1.
    EXPECT_EQ(left->outerUV(), Vec4(0, 0, 0.5f, 1));
    EXPECT_EQ(left->pixelsPerUnit(), 50.0f);
    EXPECT_EQ(left, b->LoadAsset<Sprite>("left"));
    auto mat = b->LoadAsset<Material>("mat");
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->shaderName(), "Test/Bundled");
    EXPECT_EQ(mat->mainTexture(), sheet);
    // The shader entry carries 3100 and the material 2500; the material's own number has to win.
    EXPECT_EQ(mat->renderQueue(), 2500);
    EXPECT_EQ(mat->shader()->blend(), ShaderBlend::Additive);
    auto mesh = b->LoadAsset<Mesh>("quad");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount(), 3);
    EXPECT_EQ(mesh->bounds().Size(), Vec3(1, 2, 0));
    EXPECT_EQ(b->LoadAsset<Font>("face")->fontSize(), 24);
    // 300 frames at 30 per second last 10 seconds.
    EXPECT_EQ(b->LoadAsset<VideoClip>("intro")->length(), 10.0);
    EXPECT_EQ(b->LoadAsset<AnimationController>("anim")->states().size(), 2u);
    auto stats = b->LoadAsset<Stats>("stats");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->hp, 42);
    EXPECT_EQ(stats->title, "boss");
    EXPECT_EQ(stats->icon, sheet);
    EXPECT_TRUE(stats->loaded);
    EXPECT_GT(stats->GetInstanceID(), 0);
    EXPECT_EQ(b->LoadAllAssets(&Sprite::StaticType()).size(), 2u);
    // Objects loaded earlier are included, so the result has one object per entry, eleven here.
    EXPECT_EQ(b->LoadAllAssets().size(), c.entries.size());
}

// The container itself is valid, because Write computes the checksum over the bad payloads as they
// are. Opening therefore succeeds, and a fault shows only when its entry is loaded.
TEST_F(BundleTest, BadTemplatesAndPayloadsGiveNoneAndALogLine) {
    std::vector<std::string> errors;
    // The callback holds errors by reference, so it has to be unsubscribed while that vector still
    // exists.
    auto sub = EngineLog::mainThreadMessage().Subscribe([&](const LogEntry& e) {
        if (e.type == LogType::Error) errors.push_back(e.message);
    });
    BundleContents c;
    c.name = "bad";
    c.entries.push_back({"unknownClass", AssetKind::Template,
                         [] {
                             std::string t = "vask-template 1\nobject 1 \"a\"\ncomponent 2 \"No.Such\"\nend\nend\n";
                             return std::vector<std::uint8_t>(t.begin(), t.end());
                         }()});
    c.entries.push_back({"wrongKind", AssetKind::Template,
                         [] {
                             std::string t = "vask-template 1\nobject 1 \"a\"\ncomponent 2 \"Test.Holder\"\nspeed = \"fast\"\nend\nend\n";
                             return std::vector<std::uint8_t>(t.begin(), t.end());
                         }()});
    c.entries.push_back({"missingAsset", AssetKind::Template,
                         [] {
                             std::string t = "vask-template 1\nobject 1 \"a\"\ncomponent 2 \"Test.Holder\"\nicon = @\"none\"\nend\nend\n";
                             return std::vector<std::uint8_t>(t.begin(), t.end());
                         }()});
    c.entries.push_back({"shortTexture", AssetKind::Texture2D, {2, 0, 0, 0, 2, 0, 0, 0, 3, 1, 0, 0, 1, 1, 2, 3}});
    auto b = AssetBundle::LoadFromMemory(BundleFile::Write(c));
    ASSERT_TRUE(b);
    // Counted after the bundle is open, so the comparison covers just the four failed loads.
    std::size_t before = ObjectTable::Count();
    EXPECT_FALSE(b->LoadAsset("unknownClass"));
    EXPECT_FALSE(b->LoadAsset("wrongKind"));
    EXPECT_FALSE(b->LoadAsset("missingAsset"));
    EXPECT_FALSE(b->LoadAsset("shortTexture"));
    // Delivers pending log lines to the subscriber, so it has to come before Unsubscribe.
    EngineLog::DrainToMainThread();
    EngineLog::mainThreadMessage().Unsubscribe(sub);
    // A failed build leaves no half-made objects behind.
    EXPECT_EQ(ObjectTable::Count(), before);
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    EXPECT_NE(all.find("component class 'No.Such' is not registered"), std::string::npos) << all;
    EXPECT_NE(all.find("field 'speed': a text does not fit"), std::string::npos) << all;
    EXPECT_NE(all.find("asset 'none' was not found"), std::string::npos) << all;
    EXPECT_NE(all.find("Texture2D 'shortTexture': truncated"), std::string::npos) << all;
}

// Bundle importers: every engine importer from a folder into a bundle that loads, the errors
// each reports (naming the file), plans, and an importer registered by another library.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/BundleImporter.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/EngineImporters.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/assets/Sprite.h"
#include "test_assets_support.h"

using namespace torvex;
using namespace assets_test;

namespace importer_test {

// A plain record, not an engine object. The importer fills it from the braces of a .data file,
// matching keys to the field names registered below, so renaming a registered field breaks the
// text that uses it.
class Gem : public corelib::Object {
public:
    std::string name;
    int value = 0;
    static const corelib::Type& StaticType() {
        // The function-local static makes the registration run once, on the first call; later
        // calls return the same type.
        static const corelib::Type& t = corelib::Type::Register<Gem>("Test.Gem", "Test")
                                            .Constructor<>()
                                            .Field("name", &Gem::name)
                                            .Field("value", &Gem::value)
                                            .Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// The data object that the .data cases import. Its three fields cover a plain number, a nested
// record and a reference to another asset.
class Loot : public DataObject {
public:
    int count = 0;
    std::shared_ptr<Gem> best;
    Ref<torvex::Object> icon;
    static const corelib::Type& StaticType() {
        // The lambda is called on the spot, so registration can take several statements and still
        // run once, as the static's initializer.
        static const corelib::Type& t = [] () -> const corelib::Type& {
            auto b = corelib::Type::Register<Loot>("Test.Loot", "Test");
            b.Base<DataObject>().Flags(corelib::TypeFlags::EngineObject);
            b.Field("count", &Loot::count).Field("best", &Loot::best);
            // The member is a general object reference, while the field is registered as
            // Texture2D. That declared type matters for a name such as "hero", which belongs to
            // both a texture and a sprite.
            b.Field("icon", Texture2D::StaticType(), false,
                    [](const corelib::Value& t) { return RefValue(t.As<std::shared_ptr<Loot>>()->icon); },
                    [](corelib::Value& t, const corelib::Value& v) {
                        // The cast gives null for an empty value or one that is no engine object,
                        // and the setter then clears the reference.
                        auto o = std::dynamic_pointer_cast<torvex::Object>(v.RawObject());
                        t.As<std::shared_ptr<Loot>>()->icon = o ? Ref<torvex::Object>(o.get()) : Ref<torvex::Object>();
                    });
            return b.Done();
        }();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

}  // namespace importer_test

using importer_test::Loot;

namespace {

void WriteText(const std::filesystem::path& p, std::string_view text) {
    WriteAll(p, std::vector<std::uint8_t>(text.begin(), text.end()));
}

class ImporterTest : public ::testing::Test {
protected:
    // Runs before each test, so the registrations are repeated within one process and have to
    // tolerate that. Loot must be registered before a .data file names its class. The copied
    // hero.png is part of each test's folder and counts in the entry totals.
    void SetUp() override {
        RegisterTestClasses();
        RegisterEngineImporters();
        DataObject::RegisterClass<Loot>();
        std::filesystem::copy_file(DataDir() + "/bundle_src/hero.png", dir / "hero.png");
    }
    // Runs before the fixture's members are destroyed, so the bundles are unloaded while `player`
    // still exists. It also keeps loaded bundles from reaching the next test.
    void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }

    // The error importing `file` (holding `text`) gives, "" when it imports.
    std::string ImportError(const std::string& file, std::string_view text) {
        // A later case with the same name is written to the same path, so a table of cases can
        // reuse one file name.
        WriteText(dir / file, text);
        try {
            BundleImporters::ImportFile(dir / file);
        } catch (const corelib::Exception& e) {
            return e.Message();
        }
        return "";
    }

    // Members are destroyed in reverse order: the folder goes first and the player last.
    Player player;
    TempDir dir;
};

}  // namespace

TEST_F(ImporterTest, EveryKindImportsFromAFolderAndLoads) {
    WriteText(dir / "hero.sprite", "image = \"hero.png\"\nrect = (0, 0, 2, 1)\npivot = (0.5, 0)\nborder = (1, 0, 0, 0)\n"
                                   "pixelsPerUnit = 50\n");
    // The atlas lists two kinds of sprite: a record with a rect is cut from the atlas image, while
    // a bare string names a sprite that comes from elsewhere, here from hero.sprite.
    WriteText(dir / "ui.atlas", "image = \"hero.png\"\npixelsPerUnit = 10\nsprites = [\n  {name = \"left\", rect = (0, 0, 1, 1)},\n"
                                "  \"hero\"\n]\n");
    // Just the 12-byte header of a font, starting with the TrueType version 0, 1, 0, 0. That is
    // enough for the importer, which stores the bytes as they are.
    WriteAll(dir / "face.ttf", {0, 1, 0, 0, 0, 9, 0, 0x80, 0, 3, 0, 1});
    WriteText(dir / "quad.mesh", "vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]\nuv = [(0, 0), (1, 0), (1, 1)]\n"
                                 "triangles = [0, 1, 2]\n");
    WriteText(dir / "glow.shader", "blend = \"Additive\"\nrenderQueue = 3100\n");
    // The shader and the texture are given by entry name, not by file name, and are looked up when
    // the bundle is loaded.
    WriteText(dir / "tint.material", "shader = \"glow\"\ntexture = \"hero\"\ncolor = (0.5, 1, 1, 1)\n");
    WriteText(dir / "loot.data", "// a data object with a record\nclass = \"Test.Loot\"\ncount = 3\n"
                                 "best = {name = \"gem\", value = 9}\nicon = @\"hero\"\n");
    WriteText(dir / "Level.scene", "vask-template 2\nscene \"Level\"\nobject 1 \"A\"\nend\n");

    BundleContents c = BundleBuilder::FromFolder(dir.path(), "all");
    std::vector<std::string> names;
    for (const auto& e : c.entries) names.push_back(e.name + ":" + std::string(AssetKindName(e.kind)));
    // Entries follow the sorted file names, capitals first, and an atlas puts the sprites it cuts
    // before itself. Nine files give ten entries: ui.atlas adds "left" and "ui", while its bare
    // "hero" adds none. A name may occur twice if the kinds differ.
    EXPECT_EQ(names, (std::vector<std::string>{"Level:Scene", "face:Font", "glow:Shader", "hero:Texture2D",
                                               "hero:Sprite", "loot:DataObject", "quad:Mesh", "tint:Material",
                                               "left:Sprite", "ui:SpriteAtlas"}));

    auto b = AssetBundle::LoadFromMemory(BundleFile::Write(c));
    ASSERT_TRUE(b) << AssetBundle::lastError();
    // "hero" names two entries; the requested type decides which one is loaded.
    auto tex = b->LoadAsset<Texture2D>("hero");
    auto sprite = b->LoadAsset<Sprite>("hero");
    ASSERT_TRUE(tex && sprite);
    // The sprite must share the texture loaded on its own, not hold a second decoded copy.
    EXPECT_EQ(sprite->texture(), tex);
    EXPECT_TRUE(sprite->rect().Equals(Rect(0, 0, 2, 1)));
    EXPECT_EQ(sprite->normalizedPivot(), Vec2(0.5f, 0));
    EXPECT_EQ(sprite->border(), Vec4(1, 0, 0, 0));
    EXPECT_EQ(sprite->pixelsPerUnit(), 50);
    auto atlas = b->LoadAsset<SpriteAtlas>("ui");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteCount(), 2);
    ASSERT_TRUE(atlas->GetSprite("left"));
    // The cut sprite takes 10 pixels per unit from the atlas, while "hero" is the same object as
    // the separate sprite and so keeps its 50.
    EXPECT_EQ(atlas->GetSprite("left")->pixelsPerUnit(), 10);
    EXPECT_EQ(atlas->GetSprite("hero"), sprite);
    auto font = b->LoadAsset<Font>("face");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->data().size(), 12u);
    auto mesh = b->LoadAsset<Mesh>("quad");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount(), 3);
    EXPECT_EQ(mesh->triangles(), (std::vector<std::int32_t>{0, 1, 2}));
    auto mat = b->LoadAsset<Material>("tint");
    ASSERT_TRUE(mat);
    ASSERT_TRUE(mat->shader());
    EXPECT_EQ(mat->shader()->name(), "glow");
    EXPECT_EQ(mat->shader()->blend(), ShaderBlend::Additive);
    // The texture name is resolved to the very object loaded above, as is the icon of the data
    // object below.
    EXPECT_EQ(mat->mainTexture().Get(), tex.Get());
    auto loot = b->LoadAsset<Loot>("loot");
    ASSERT_TRUE(loot);
    EXPECT_EQ(loot->count, 3);
    ASSERT_TRUE(loot->best);
    EXPECT_EQ(loot->best->name, "gem");
    EXPECT_EQ(loot->best->value, 9);
    EXPECT_EQ(loot->icon.Get(), tex.Get());
    // The scene is found by its entry name because the bundle holding it is still loaded.
    SceneManager::LoadScene("Level");
    EXPECT_TRUE(SceneObject::Find("A"));
}

TEST_F(ImporterTest, BadFilesNameTheFileAndTheProblem) {
    struct Case {
        const char* file;
        const char* text;
        const char* expect;
    };
    // Each expected text is a fragment of the message. A fragment starting with a file name and a
    // quote also checks that the file is named. The numbers just miss the limits: rect (1, 1, 2,
    // 2) ends at 3 in a 2x2 image, and borders of 2 and 1 need 3 of 2 pixels. b.sprite names
    // itself as its image, so it passes the check for existence and fails in decoding.
    const Case cases[] = {
        {"a.sprite", "rect = (0, 0, 1, 1)\n", "a.sprite': field 'image' is missing"},
        {"a.sprite", "image = \"none.png\"\n", "a.sprite': image 'none.png' is not in the folder"},
        {"a.sprite", "image = \"../hero.png\"\n", "image '../hero.png' must be a file of the same folder"},
        {"a.sprite", "image = \"hero.png\"\nrect = (1, 1, 2, 2)\n", "the rect is empty or outside the 2x2 image"},
        {"a.sprite", "image = \"hero.png\"\nborder = (2, 0, 1, 0)\n", "the border is negative or wider than the rect"},
        {"a.sprite", "image = \"hero.png\"\npixelsPerUnit = 0\n", "pixelsPerUnit must be above 0"},
        {"a.sprite", "image = \"hero.png\"\npivt = (0, 0)\n", "line 2: field 'pivt': is not a field of this file"},
        {"a.sprite", "image = \"hero.png\"\nrect = (0, 0)\n", "field 'rect': takes a tuple of 4 numbers"},
        {"b.sprite", "image = \"b.sprite\"\n", "image 'b.sprite' is not a decodable image"},
        {"a.atlas", "sprites = [{name = \"x\", rect = (0, 0, 1, 1)}]\n", "has a rect but the atlas no 'image'"},
        {"a.atlas", "image = \"hero.png\"\nsprites = [\"x\", \"x\"]\n", "sprite 'x' is listed twice"},
        {"a.atlas", "image = \"hero.png\"\nsprites = [{rect = (0, 0, 1, 1)}]\n", "a sprite needs a name"},
        {"a.atlas", "image = \"hero.png\"\nsprites = [{name = \"x\", rect = (0, 0, 9, 1)}]\n", "sprite 'x': the rect"},
        {"a.ttf", "not a font at all", "a.ttf': not a TrueType or OpenType font"},
        {"a.mesh", "vertices = [(0, 0, 0)]\ntriangles = [0, 0, 1]\n", "field 'triangles': takes vertex numbers below 1"},
        {"a.mesh", "vertices = [(0, 0, 0)]\ntriangles = [0, 0]\n", "takes a multiple of 3 numbers"},
        {"a.mesh", "vertices = [(0, 0, 0)]\nuv = []\ntriangles = []\n", "field 'uv': needs one pair per vertex"},
        {"a.mesh", "vertices = [(0, 0)]\ntriangles = []\n", "field 'vertices': takes a tuple of 3 numbers"},
        {"a.material", "texture = \"hero\"\n", "a.material': field 'shader' is missing"},
        {"a.material", "shader = \"x\"\nrenderQueue = 1.5\n", "field 'renderQueue': takes an integer"},
        {"a.shader", "blend = \"Multiply\"\n", "is 'Copy', 'AlphaBlend' or 'Additive', not 'Multiply'"},
        {"a.data", "count = 3\n", "a.data': the first field line must be 'class = \"<class name>\"'"},
        {"a.data", "class = \"Test.Loot\"\ncount = #1\n", "a data object cannot hold '#' references"},
        {"a.scene", "vask-template 2\nobject 1 \"a\"\nend\n", "a.scene': template line 2: a scene text starts with"},
    };
    for (const Case& c : cases) {
        // An import that succeeds gives "", which contains none of the fragments, so a missing
        // error fails the case too.
        std::string err = ImportError(c.file, c.text);
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.file << ": " << c.text << " -> " << err;
    }
}

TEST_F(ImporterTest, APlanNamesTheEntriesWithoutImporting) {
    // The image does not exist, so the plan below can only succeed if it leaves images unopened.
    // "b" has no rect and is therefore not planned as an entry of this file.
    WriteText(dir / "ui.atlas", "image = \"gone.png\"\nsprites = [{name = \"a\", rect = (0, 0, 1, 1)}, \"b\"]\n");
    auto plan = BundleImporters::PlanFile(dir / "ui.atlas");
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (std::vector<PlannedEntry>{{"a", AssetKind::Sprite}, {"ui", AssetKind::SpriteAtlas}}));
    EXPECT_EQ(*BundleImporters::PlanFile(dir / "hero.png"), (std::vector<PlannedEntry>{{"hero", AssetKind::Texture2D}}));
    // No importer takes .md, so the plan is empty; the file was not even created, and that raises
    // no error.
    EXPECT_FALSE(BundleImporters::PlanFile(dir / "notes.md"));
    // The lookup ignores the case of the extension.
    auto txt = BundleImporters::Find(".TXT");
    ASSERT_TRUE(txt);
    EXPECT_TRUE(txt->copiesFile);
    EXPECT_EQ(txt->kind, AssetKind::TextAsset);
}

TEST_F(ImporterTest, ALibraryRegistersAnImporterForItsOwnKind) {
    WriteText(dir / "hello.greet", "hi");
    // A file whose extension has no importer is skipped without an error.
    EXPECT_EQ(BundleBuilder::FromFolder(dir.path(), "x").entries.size(), 1u);  // only hero.png
    // The importer gets the file's text and its entry name and returns a list, so one file may
    // give several entries. The "greeting: " prefix proves that this function ran and the file was
    // not simply copied.
    BundleImporters::Register(BundleImporterInfo{".greet", AssetKind::TextAsset, "greeting"}, [](const ImportSource& s) {
        std::string t = "greeting: " + std::string(s.text());
        return std::vector<BundleEntry>{AssetCodec::Text(s.name, std::vector<std::uint8_t>(t.begin(), t.end()))};
    });
    BundleContents c = BundleBuilder::FromFolder(dir.path(), "x");
    ASSERT_EQ(c.entries.size(), 2u);
    // hello.greet sorts before hero.png, so its entry comes first.
    EXPECT_EQ(c.entries[0].name, "hello");
    EXPECT_EQ(std::string(c.entries[0].payload.begin(), c.entries[0].payload.end()), "greeting: hi");
    // Two files giving the same entry are refused.
    WriteText(dir / "hero.sprite", "image = \"hero.png\"\n");
    // hero.sprite and this atlas both produce a Sprite called "hero". The texture of that name is
    // no clash, since its kind differs.
    WriteText(dir / "all.atlas", "image = \"hero.png\"\nsprites = [{name = \"hero\", rect = (0, 0, 1, 1)}]\n");
    EXPECT_THROW(BundleBuilder::FromFolder(dir.path(), "x"), corelib::InvalidOperationException);
}

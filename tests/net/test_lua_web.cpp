// From Lua: the web request's class with the extension's factories and readers, and the class
// "WebDownTask", against the local HTTP server.

#include <chrono>
#include <thread>

#include "lua_bindings/BindingsFixture.h"
#include "net/LuaWebExtend.h"
#include "net/NetLibrary.h"
#include "net_fixture.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleFile.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/PixelBuffer.h"

namespace vask::test {
namespace {


// Serves a few small files from a local HTTP server, gives scripts its address as BASE and a
// directory as ROOT, and keeps the log entries so that a test can look for a warning.
class LuaWebTest : public BindingsTest {
protected:
    void RegisterLibraries() override {
        LuaHostLibrary::Register();
        NetLibrary::Register();
    }
    void SetUp() override {
        BindingsTest::SetUp();
        logId_ = torvex::EngineLog::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            // Entries may arrive from another thread while the test reads the list.
            std::lock_guard lock(logMutex_);
            log_.push_back(e);
        });
        server_.AddFile("/hello.txt", "hello web");
        server_.AddFile("/empty.txt", "");
        // The literal is split because "\xffb" would be read as one hex escape. The byte 0xFF
        // never occurs in valid UTF-8.
        server_.AddFile("/bad-utf8.txt", std::string("a\xff" "b", 3));
        // The odd size of 3 by 2 lets a test tell a decoded image from a blank texture of the
        // requested size.
        torvex::PixelBuffer pixels(3, 2, torvex::Rgba8{10, 20, 30, 255});
        const auto png = torvex::ImageCodec::EncodePng(pixels);
        server_.AddFile("/pic.png", std::string(png.begin(), png.end()));
        torvex::BundleContents c;
        const std::string text = "bundled text";
        c.entries.push_back(torvex::AssetCodec::Text("note", std::vector<std::uint8_t>(text.begin(), text.end())));
        // The bytes are kept in the fixture because the CRC test computes its checksum from the
        // same data that the server sends.
        bundle_ = torvex::BundleFile::Write(c);
        server_.AddFile("/b.bundle", std::string(bundle_.begin(), bundle_.end()));
        // Scripts append paths that begin with a slash, as in BASE .. "/hello.txt".
        lua_pushstring(state_->L(), server_.Url("").c_str());
        lua_setglobal(state_->L(), "BASE");
        lua_pushstring(state_->L(), root_.string().c_str());
        lua_setglobal(state_->L(), "ROOT");
    }
    void TearDown() override {
        // The handler captures the fixture, so it goes first.
        torvex::EngineLog::threadedMessage().Unsubscribe(logId_);
        server_.ReleaseSlowBody();
        // Loaded bundles are listed globally, so one left behind would be counted by a later test
        // that checks how many are loaded.
        torvex::AssetBundle::UnloadAllAssetBundles(true);
        BindingsTest::TearDown();
    }

    // Runs the chunk; while its `pending()` is true runs frames (with a little real time for the
    // transfers), then calls `finish()` when it is defined.
    void Run(const std::string& text) {
        // The chunk defines pending and finish as globals; its locals live on as their upvalues,
        // which keeps the requests reachable between frames.
        state_->DoString(text, "chunk");
        // At most 20000 frames of 0.02 s, or 400 s of game time, with at least 4 s of real sleep
        // for the transfers. A request that never ends therefore fails the test instead of
        // blocking it.
        for (int frame = 0; frame < 20000 && Pending(); ++frame) {
            player_->Frame(0.02f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Asks pending() again, so a script's pending() must still answer false after it has done
        // so once. On a timeout the assertion returns and finish is not run.
        ASSERT_FALSE(Pending()) << "still pending";
        state_->DoString("if finish then finish() end", "finish");
    }

    // Matches a part of the message, and only in entries of the warning type.
    bool LoggedWarning(const std::string& part) {
        std::lock_guard lock(logMutex_);
        for (const auto& e : log_)
            if (e.type == torvex::LogType::Warning && e.message.find(part) != std::string::npos) return true;
        return false;
    }

    vask::testsupport::HttpTestServer server_;
    std::vector<std::uint8_t> bundle_;
    std::mutex logMutex_;
    std::vector<torvex::LogEntry> log_;
    std::uint64_t logId_ = 0;
};

TEST_F(LuaWebTest, DownloadAndItsReaders) {
    // Download sends the request itself, while the readers give nil until the answer is there. An
    // empty answer also reads as nil, so error has to be asked to tell success from failure. In
    // the bad text the single byte 0xFF becomes the three bytes 239, 191, 189, so three bytes are
    // read as five. After Dispose, bytes is still nil without an error, but texture and
    // assetBundle raise one.
    Run(R"lua(
        local plain = WebRequest.Download(BASE .. "/hello.txt")
        local bad = WebRequest.Download(BASE .. "/bad-utf8.txt")
        local missing = WebRequest.Download(BASE .. "/missing.txt")
        local pic = WebRequest.Download(BASE .. "/pic.png")
        local pic2 = WebRequest.Download(BASE .. "/pic.png")
        local empty = WebRequest.Download(BASE .. "/empty.txt")
        eq(plain.bytes, nil, "no bytes before the answer")
        eq(plain.text, nil, "no text before the answer")
        function pending()
            return not (plain.isDone and bad.isDone and missing.isDone and pic.isDone and pic2.isDone and empty.isDone)
        end
        function finish()
            eq(empty.error, nil, "an empty answer is no error")
            eq(empty.bytes, nil, "bytes of an empty answer")
            eq(empty.text, nil, "text of an empty answer")
            eq(plain.text, "hello web", "text")
            eq(plain.bytes.length, 9, "bytes")
            eq(plain.bytes:GetValue(0), string.byte("h"), "the first byte")
            eq(plain.progress, 1, "progress")
            eq(plain.error, nil, "no error")
            eq(plain.audioClip, nil, "audioClip of a plain request")
            eq(plain.errRes, false, "errRes of a good answer")
            eq(bad.text, "a\239\191\189b", "bad UTF-8 reads as U+FFFD")
            eq(missing.error, "404 Not Found", "error")
            eq(missing.errNotFound, true, "errNotFound")
            eq(missing.errRes, true, "errRes")
            eq(missing.errBadLen, false, "errBadLen")
            local t = pic.texture
            eq(t.width, 3, "width from the image")
            eq(t.height, 2, "height from the image")
            eq(t.isReadable, false, "marked non-readable")
            local t2 = pic2:getTexture(64, 32)
            eq(t2.width, 3, "the image replaces the given size")
            local blank = plain:getTexture(16, 8)
            eq(blank.width, 16, "bytes that are no image leave the blank texture")
            eq(blank.height, 8, "height of the blank texture")
            fails("no overload for method takes '0' arguments", WebRequest.getTexture)
            plain:Dispose()
            check(plain.isDisposed, "disposed")
            fails("no download handler", function() return plain.texture end)
            fails("no download handler", function() return plain.assetBundle end)
            eq(plain.bytes, nil, "a disposed request holds no bytes")
        end
    )lua");
    // Comes from plain:getTexture(16, 8): text that cannot be decoded leaves the blank 16 by 8
    // texture and logs a warning naming the address.
    EXPECT_TRUE(LoggedWarning("/hello.txt] is no image"));
}

TEST_F(LuaWebTest, FactoriesAndTheirArguments) {
    // Unlike Download, these factories return a request that waits for Send. The clip is never
    // sent, so pending() leaves it out; with it the wait would not end. The texture flag means
    // non-readable and defaults to true, so passing false gives a readable texture. Wrong argument
    // counts, a null address and a number in place of the boolean are raised as errors at the
    // call.
    Run(R"lua(
        local t = WebRequest.GetTexture(BASE .. "/pic.png")
        eq(t.isDone, false, "not sent")
        t:Send()
        local readable = WebRequest.GetTexture(BASE .. "/pic.png", false)
        readable:Send()
        local clip = WebRequest.GetAudioClip(BASE .. "/hello.txt", 1)
        eq(WebRequest.GetAudioClip(BASE .. "/x").isDone, false, "audio: not sent")
        fails("no overload for method takes '4' arguments", WebRequest.GetAssetBundle, "u", 1, 2, 3)
        fails("no overload for method takes '0' arguments", WebRequest.GetTexture)
        fails("no overload for method takes '3' arguments", WebRequest.GetTexture, "u", true, 1)
        fails("no overload for method takes '3' arguments", WebRequest.GetAudioClip, "u", 0, 1)
        fails("no overload for method takes '2' arguments", WebRequest.Download, "u", 1)
        fails("Value cannot be null.", WebRequest.Download, nil)
        fails("boolean expected", WebRequest.GetTexture, "u", 1)
        function pending() return not (t.isDone and readable.isDone) end
        function finish()
            eq(t.texture.isReadable, false, "the flag defaults to true")
            eq(readable.texture.isReadable, true, "non-readable false")
            eq(t.texture.width, 3, "the handler's texture")
            eq(clip.isDone, false, "never sent")
        end
    )lua");
}

TEST_F(LuaWebTest, BundlesFromBytesAndTheCrc) {
    // Taken over the whole bundle file, the same bytes that are served as /b.bundle.
    const std::uint32_t crc = torvex::Crc32(bundle_);
    // A double holds any 32-bit value exactly, so the checksum reaches Lua unchanged.
    lua_pushnumber(state_->L(), static_cast<double>(crc));
    lua_setglobal(state_->L(), "CRC");
    // With two arguments the second is the checksum, with three it is the last. A mismatch of one
    // is enough to fail the request, and it counts as a result error like a 404 does.
    Run(R"lua(
        local plain = WebRequest.Download(BASE .. "/b.bundle")
        local good = WebRequest.GetAssetBundle(BASE .. "/b.bundle", CRC)
        local wrong = WebRequest.GetAssetBundle(BASE .. "/b.bundle", 0, CRC + 1)
        good:Send()
        wrong:Send()
        function pending() return not (plain.isDone and good.isDone and wrong.isDone) end
        function finish()
            check(plain.assetBundle ~= nil, "a bundle read from the bytes")
            eq(good.error, nil, "the crc matches")
            check(wrong.error ~= nil and string.find(wrong.error, "CRC", 1, true), "a crc mismatch fails")
            eq(wrong.errRes, true, "a crc mismatch is a result error")
        end
    )lua");
    // The first bundle holds the file open; the second request's handler refuses a second copy.
    EXPECT_EQ(torvex::AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

TEST_F(LuaWebTest, TruncatedBodyIsABadLength) {
    // Set before the script runs, so the download meets the fault. A short body sets errBadLen and
    // errRes but not errNotFound; a 404 sets errNotFound and errRes but not errBadLen.
    server_.SetFault(vask::testsupport::HttpFault::TruncatedBody);
    Run(R"lua(
        local r = WebRequest.Download(BASE .. "/hello.txt")
        function pending() return not r.isDone end
        function finish()
            eq(r.errBadLen, true, "errBadLen")
            eq(r.errRes, true, "errRes")
            eq(r.errNotFound, false, "errNotFound")
        end
    )lua");
}

TEST_F(LuaWebTest, FlagsOfAValueThatIsNoRequest) {
    lua_State* L = state_->L();
    // The three flag functions are called directly as C functions, so they receive values that are
    // no request at all and must answer false without raising.
    for (lua_CFunction flag : {&LuaWebExtend::ErrNotFound, &LuaWebExtend::ErrBadLen, &LuaWebExtend::ErrRes}) {
        for (int kind = 0; kind < 3; ++kind) {
            lua_pushcfunction(L, flag);
            // Covers a number, a nil and a string; ROOT serves as the string.
            if (kind == 0) lua_pushnumber(L, 1);
            else if (kind == 1) lua_pushnil(L);
            else lua_getglobal(L, "ROOT");
            ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
            // Checked separately because lua_toboolean also gives 0 for nil, which would hide a
            // missing result.
            EXPECT_TRUE(lua_isboolean(L, -1));
            EXPECT_FALSE(lua_toboolean(L, -1));
            // The call has already taken the function and its argument, so the result is the one
            // value left to remove.
            lua_pop(L, 1);
        }
    }
}

TEST_F(LuaWebTest, DownloadTaskFromLua) {
    // One byte short of 2 KB: 2047 / 1024 is cut to 1, the value that sizekb must show.
    const std::string source = net_test::Pattern(2047);
    server_.AddFile("/f.bin", source);
    // The block size is truncated to a whole number and kept at 1024 or more, both in New and on a
    // write: 5000.9 gives 5000, 100.9 gives 1024. Here pending() does work of its own: it resumes
    // the coroutine once per call and passes its errors on. The call in which the coroutine ends
    // still returns true, and the next one finds it dead and returns false.
    Run(R"lua(
        local task = WebDownTask.New(BASE .. "/f.bin", ROOT .. "/f.bin")
        eq(task.block, 204800, "the default block")
        eq(WebDownTask.New("u", "p", 100.9).block, 1024, "the floor")
        eq(WebDownTask.New("u", "p", 5000.9).block, 5000, "the number is truncated")
        fails("invalid arguments to ctor method: WebDownTask.New", WebDownTask.New, "u")
        fails("invalid arguments to ctor method: WebDownTask.New", WebDownTask.New, "u", "p", 1, 2)
        fails("invalid arguments to ctor method: WebDownTask.New", WebDownTask.New, "u", {})
        fails("invalid arguments to ctor method: WebDownTask.New", WebDownTask.New, "u", "p", "x")
        fails("read-only", function() task.size = 1 end)
        fails("read-only", function() task.isDone = true end)
        task.block = 100
        eq(task.block, 1024, "a write keeps the floor")
        task.processMsg = "getting f"
        eq(task.processMsg, "getting f", "processMsg")
        eq(tostring(task), "WebDownTask", "__tostring")
        eq(task.isTimeOut, false, "isTimeOut")
        local co = coroutine.create(function()
            while not task.isDone do coroutine.yield() end
        end)
        function pending()
            if coroutine.status(co) == "dead" then return false end
            local ok, err = coroutine.resume(co)
            if not ok then error(err) end
            return true
        end
        function finish()
            eq(task.error, false, "error")
            eq(task.process, 1, "process")
            eq(task.sizekb, 1, "sizekb")
            task:Reset()
            eq(task.isDone, false, "Reset starts over")
            eq(task.process, 0, "progress begins again")
        end
    )lua");
    // Reset in finish clears the task's state but leaves the file on disk, so it can still be
    // compared byte for byte.
    EXPECT_EQ(net_test::ReadFile(root_ / "f.bin"), source);
}

}  // namespace
}  // namespace vask::test

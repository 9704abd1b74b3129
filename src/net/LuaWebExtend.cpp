/*
 * Gives Lua scripts functions that create web requests and properties that read what those
 * requests received. Download also sends its request, while the other creators return theirs
 * without calling Send. The readers take the request as argument 1 and go through its download
 * handler, whose kind decides between a ready-made asset and one built from the raw bytes. A
 * missing handler makes the texture and asset bundle readers throw, whereas bytes, text and
 * audioClip give nil. The three error flags accept any value in place of a request.
 */
#include "net/LuaWebExtend.h"

#include "lua_host/bindings/BindSupport.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/web/AssetBundleDownloadHandler.h"
#include "platform/engine/web/AudioClipDownloadHandler.h"
#include "platform/engine/web/TextureDownloadHandler.h"
#include "platform/engine/web/WebRequest.h"
#include "platform/lua/EnumValue.h"
#include "util/TorvexExtend.h"

namespace vask {

namespace {

using torvex::DownloadHandler;
using torvex::DownloadHandlerKind;
using torvex::WebRequest;
using util::TorvexExtend;

// Used for each side that getTexture is not given, and for both sides by the texture property.
constexpr int kDefaultTextureSide = 128;

std::string UrlArg(lua_State* L) { return luart::NonNullString<"url">::Check(L, 1).value; }

// The value is read as 64 bits so that numbers above 2147483647 fit, then cut to 32 bits. The cut
// wraps: -1 becomes 4294967295 and 4294967296 becomes 0.
std::uint32_t UInt32Arg(lua_State* L, int pos) { return static_cast<std::uint32_t>(luart::CheckInt64(L, pos)); }

// The request at 1 (a Lua error for anything else, or for a disposed request's handler).
WebRequest& RequestArg(lua_State* L, const char* member) { return luart::CheckSelf<WebRequest>(L, member); }

DownloadHandler& HandlerOf(WebRequest& r) {
    DownloadHandler* h = r.downloadHandler();
    // For readers that cannot go on without a handler. ReceivedOf is the lenient counterpart,
    // which lets its callers answer nil.
    if (!h) throw corelib::InvalidOperationException("The request has no download handler.");
    return *h;
}

// The request at 1 when there is one; none for any other value.
const WebRequest* MaybeRequest(lua_State* L) { return luart::ToObjectAs<WebRequest>(L, 1); }

VASK_LUA_FN(Download) {
    luart::CheckArgsCount(L, 1);
    auto r = WebRequest::Get(UrlArg(L));
    // The request is already under way when the script receives it, so the script must not expect
    // the data at once.
    r->Send();
    luart::Push(L, r);
    return 1;
}

VASK_LUA_FN(GetAssetBundle) {
    std::shared_ptr<WebRequest> r;
    switch (lua_gettop(L)) {
        case 1: r = WebRequest::GetAssetBundle(UrlArg(L)); break;
        case 2: r = WebRequest::GetAssetBundle(UrlArg(L), UInt32Arg(L, 2)); break;
        case 3: r = WebRequest::GetAssetBundle(UrlArg(L), UInt32Arg(L, 2), UInt32Arg(L, 3)); break;
        // ThrowCountError has to leave the function, since r is still empty on this path.
        default: luart::ThrowCountError(L);
    }
    luart::Push(L, r);
    return 1;
}

VASK_LUA_FN(GetTexture) {
    std::shared_ptr<WebRequest> r;
    switch (lua_gettop(L)) {
        // With the url alone, the flag passed on is true; a script that wants false must say so.
        case 1: r = WebRequest::GetTexture(UrlArg(L), true); break;
        case 2: r = WebRequest::GetTexture(UrlArg(L), luart::CheckBoolean(L, 2)); break;
        default: luart::ThrowCountError(L);
    }
    luart::Push(L, r);
    return 1;
}

VASK_LUA_FN(GetAudioClip) {
    std::shared_ptr<WebRequest> r;
    switch (lua_gettop(L)) {
        // Without a second argument the audio type is left as Unknown.
        case 1: r = WebRequest::GetAudioClip(UrlArg(L), torvex::AudioType::Unknown); break;
        case 2: r = WebRequest::GetAudioClip(UrlArg(L), luart::CheckEnum<torvex::AudioType>(L, 2)); break;
        default: luart::ThrowCountError(L);
    }
    luart::Push(L, r);
    return 1;
}

// The handler's texture for a texture request; else a width x height texture that the received
// bytes are decoded into (left blank, with a warning, when they are no image).
torvex::Ref<torvex::Texture2D> TextureOf(WebRequest& r, int width, int height) {
    DownloadHandler& h = HandlerOf(r);
    // The kind check is what makes the static_cast valid. For such a request width and height have
    // no effect. Every other kind gets a new texture on each call, so a script should keep the
    // result instead of reading it repeatedly.
    if (h.kind() == DownloadHandlerKind::Texture) return static_cast<torvex::TextureDownloadHandler&>(h).texture();
    auto tex = torvex::Texture2D::Create(width, height);
    if (!tex->LoadImage(h.data(), true)) {
        torvex::EngineLog::Warning("the answer of [" + r.url() + "] is no image");
        tex->Apply(false, true);
    }
    return tex;
}

VASK_LUA_FN(GetTextureOf) {
    const int n = lua_gettop(L);
    if (n < 1 || n > 3) luart::ThrowCountError(L);
    WebRequest& r = RequestArg(L, "getTexture");
    // Each side falls back on its own: a width of 256 without a height asks for 256 x 128.
    const int width = n >= 2 ? luart::CheckInt32(L, 2) : kDefaultTextureSide;
    const int height = n >= 3 ? luart::CheckInt32(L, 3) : kDefaultTextureSide;
    luart::Push(L, TextureOf(r, width, height).Get());
    return 1;
}

VASK_LUA_FN(Texture) {
    luart::Push(L, TextureOf(RequestArg(L, "texture"), kDefaultTextureSide, kDefaultTextureSide).Get());
    return 1;
}

VASK_LUA_FN(Progress) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, RequestArg(L, "progress").downloadProgress());
    return 1;
}

VASK_LUA_FN(BytesDownloaded) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, RequestArg(L, "bytesDownloaded").downloadedBytes());
    return 1;
}

const DownloadHandler* ReceivedOf(WebRequest& r) {
    const DownloadHandler* h = r.downloadHandler();
    // A missing handler and one that holds no data are treated alike, so a script sees nil in both
    // cases and cannot tell them apart.
    return h && h->hasData() ? h : nullptr;
}

VASK_LUA_FN(Bytes) {
    luart::CheckArgsCount(L, 1);
    if (const DownloadHandler* h = ReceivedOf(RequestArg(L, "bytes"))) luart::PushBytes(L, h->data());
    else lua_pushnil(L);
    return 1;
}

VASK_LUA_FN(Text) {
    luart::CheckArgsCount(L, 1);
    if (const DownloadHandler* h = ReceivedOf(RequestArg(L, "text"))) {
        // Ill-formed UTF-8 reads as U+FFFD.
        luart::Push(L, corelib::ToUtf8(corelib::ToUtf16(h->text())));
    } else {
        lua_pushnil(L);
    }
    return 1;
}

VASK_LUA_FN(AssetBundleOf) {
    luart::CheckArgsCount(L, 1);
    WebRequest& r = RequestArg(L, "assetBundle");
    DownloadHandler& h = HandlerOf(r);
    // A request made for a bundle already has it in its handler. For any other kind the received
    // bytes are loaded as a bundle, and this happens again on every read of the property.
    torvex::Ref<torvex::AssetBundle> bundle = h.kind() == DownloadHandlerKind::AssetBundle
                                                  ? static_cast<torvex::AssetBundleDownloadHandler&>(h).assetBundle()
                                                  : torvex::AssetBundle::LoadFromMemory(h.data());
    luart::Push(L, bundle.Get());
    return 1;
}

VASK_LUA_FN(AudioClipOf) {
    WebRequest& r = RequestArg(L, "audioClip");
    DownloadHandler* h = r.downloadHandler();
    // Only a request made for audio has a clip. Received bytes are not decoded here as they are
    // for textures, so another kind gives nil.
    if (h && h->kind() == DownloadHandlerKind::AudioClip)
        luart::Push(L, static_cast<torvex::AudioClipDownloadHandler*>(h)->audioClip().Get());
    else lua_pushnil(L);
    return 1;
}

int FlagNotFound(lua_State* L) {
    luart::CheckArgsCount(L, 1);
    // MaybeRequest gives null for a value that is no request, and the null goes to the test
    // itself. A script can thus ask about a nil request without an argument error.
    luart::Push(L, TorvexExtend::Is404NotFound(MaybeRequest(L)));
    return 1;
}
int FlagBadLen(lua_State* L) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, TorvexExtend::IsBadFileLength(MaybeRequest(L)));
    return 1;
}
int FlagRes(lua_State* L) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, TorvexExtend::HasGetResError(MaybeRequest(L)));
    return 1;
}

}  // namespace

// These three are class members, so each passes its plain function through Guarded, where a wrong
// argument count is raised.
int LuaWebExtend::ErrNotFound(lua_State* L) { return luart::Guarded(L, FlagNotFound); }
int LuaWebExtend::ErrBadLen(lua_State* L) { return luart::Guarded(L, FlagBadLen); }
int LuaWebExtend::ErrRes(lua_State* L) { return luart::Guarded(L, FlagRes); }

// GetTexture and getTexture differ only in case: the first creates a request and the second reads
// the picture from one. A null setter makes each property read-only.
void LuaWebExtend::Register(luart::LuaState& state) {
    luart::ClassBinder<"LuaWebExtend", WebRequest>(state)
        .Raw("Download", Download)
        .Raw("GetAssetBundle", GetAssetBundle)
        .Raw("GetTexture", GetTexture)
        .Raw("GetAudioClip", GetAudioClip)
        .Raw("getTexture", GetTextureOf)
        .RawVar("progress", Progress, nullptr)
        .RawVar("bytesDownloaded", BytesDownloaded, nullptr)
        .RawVar("bytes", Bytes, nullptr)
        .RawVar("text", Text, nullptr)
        .RawVar("texture", Texture, nullptr)
        .RawVar("assetBundle", AssetBundleOf, nullptr)
        .RawVar("audioClip", AudioClipOf, nullptr)
        .RawVar("errNotFound", ErrNotFound, nullptr)
        .RawVar("errBadLen", ErrBadLen, nullptr)
        .RawVar("errRes", ErrRes, nullptr);
}

}  // namespace vask

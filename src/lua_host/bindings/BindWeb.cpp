// The engine's web request: make one, set its headers, send it, poll it, read its answer and
// dispose of it. A request lives until its Lua value is collected unless it is disposed. Main
// thread only, like the engine's objects.
// Members of later libraries join through the class-open hook "LuaWebExtend.Register".

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/web/WebRequest.h"

namespace vask::bind {

namespace {

using torvex::WebRequest;

std::shared_ptr<WebRequest> NewGet(luart::NonNullString<"url"> url) { return WebRequest::Get(url.value); }
std::shared_ptr<WebRequest> NewHead(luart::NonNullString<"url"> url) { return WebRequest::Head(url.value); }
void SetHeader(WebRequest& r, std::string name, std::string value) { r.SetRequestHeader(name, value); }
std::optional<std::string> GetHeader(WebRequest& r, std::string name) { return r.GetResponseHeader(name); }
std::optional<std::string> ErrorOf(WebRequest& r) { return r.error(); }
int ResponseCode(WebRequest& r) { return static_cast<int>(r.responseCode()); }

}  // namespace

void BindWeb(luart::LuaState& state) {
    auto cls = BindClass<"WebRequest", WebRequest, corelib::Object>(state);
    // Transfers are stepped by the frame loop: every member refuses other threads.
    cls.Info()->mainThreadOnly = true;
    cls.Fn<"Get", &NewGet>()
        .Fn<"Head", &NewHead>()
        .Method<"SetRequestHeader", &SetHeader>()
        .Method<"Send", &WebRequest::Send>()
        .Method<"GetResponseHeader", &GetHeader>()
        .Method<"Dispose", &WebRequest::Dispose>()
        .ReadOnly<"url", &WebRequest::url>()
        .ReadOnly<"method", &WebRequest::method>()
        .ReadOnly<"isDone", &WebRequest::isDone>()
        .ReadOnly<"isDisposed", &WebRequest::isDisposed>()
        .ReadOnly<"error", &ErrorOf>()
        .ReadOnly<"responseCode", &ResponseCode>();
    RunHook(state, "LuaWebExtend.Register");
    cls.End();
}

}  // namespace vask::bind

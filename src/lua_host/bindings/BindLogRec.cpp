// LogRec: the log-file recorder's Start, Stop, Clear, Exists, GetStream and its settings.

#include "core/LogRec.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"

namespace vask::bind {

namespace {

void SetRecDir(luart::NonNullString<"recDir"> dir) { LogRec::SetRecDir(dir.value); }

}  // namespace

void BindLogRec(luart::LuaState& state) {
    luart::StaticLib<"LogRec">(state)
        .Fn<"Start", &LogRec::Start>()
        .Fn<"Stop", &LogRec::Stop>()
        .Fn<"Clear", &LogRec::Clear>()
        .Fn<"Exists", &LogRec::Exists>()
        .Fn<"GetStream", &LogRec::GetStream>()  // the day's files as one byte array, nil when none
        .StaticVar<"recDir", &LogRec::recDir, &SetRecDir>()
        .StaticVar<"keepDay", &LogRec::keepDay, &LogRec::SetKeepDay>()
        .StaticVar<"singleSize", &LogRec::singleSize, &LogRec::SetSingleSize>()
        .End();
}

}  // namespace vask::bind

// Scenario files: one JSON object, every member optional (docs/gameserver.md).
#include <cmath>
#include <fstream>
#include <sstream>

#include "GameServer.h"
#include "platform/corelib/Exceptions.h"
#include "util/JsonObject.h"

namespace gameserver {

namespace {

using vask::json::JsonObject;
using Type = JsonObject::Type;

// Every complaint about a member ends here. It never returns, so callers such as Flag and Number
// can end on a call to Bad without a return after it.
[[noreturn]] void Bad(const std::string& member, const std::string& what) {
    throw corelib::FormatException("scenario: \"" + member + "\" " + what);
}

const std::string& Text(const JsonObject& v, const std::string& member) {
    if (v.type() != Type::String) Bad(member, "must be a text");
    return *v.value();
}

bool Flag(const JsonObject& v, const std::string& member) {
    if (v.type() == Type::Value && v.value() == "true") return true;
    if (v.type() == Type::Value && v.value() == "false") return false;
    Bad(member, "must be true or false");
}

double Number(const JsonObject& v, const std::string& member) {
    if (v.type() == Type::Value) {
        std::istringstream in(*v.value());
        double d;
        if (in >> d && in.eof() && std::isfinite(d)) return d;
    }
    Bad(member, "must be a number");
}

// Reads through Number, so 3.0 counts as the whole number 3 and 3.5 is refused. The range is
// tested on the double before the cast, because casting a double that does not fit int64_t is
// undefined. Both bounds are inclusive.
int64_t Integer(const JsonObject& v, const std::string& member, int64_t lo, int64_t hi) {
    const double d = Number(v, member);
    if (d != std::floor(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
        Bad(member, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int64_t>(d);
}

// Declared ahead because ToValue and ToObject call each other for nested objects.
std::shared_ptr<netclient::TypedObject> ToObject(const JsonObject& o, const std::string& member);

// Converts any JSON value, going down into arrays and objects. The member name is passed on
// unchanged, so an error deep inside loginData is still reported under loginData.
netclient::TypedValue ToValue(const JsonObject& v, const std::string& member) {
    switch (v.type()) {
        case Type::String: return netclient::TypedValue::UtfString(*v.value());
        case Type::Object: return netclient::TypedValue::Object(ToObject(v, member));
        case Type::Array: {
            auto a = netclient::TypedArray::Create();
            for (int i = 0; i < v.childCount(); ++i) a->Add(ToValue(*v[i], member));
            return netclient::TypedValue::Array(a);
        }
        case Type::Value: {
            // true, false and null share Type::Value with the numbers, so they must be sorted out
            // before Number, which would refuse them.
            if (v.value() == "true" || v.value() == "false") return netclient::TypedValue::Bool(v.value() == "true");
            if (v.value() == "null") return netclient::TypedValue();
            const double d = Number(v, member);
            // Whole numbers of up to 2147483647 in size become Int, also when written as 3.0.
            // 2147483648 and 0.5 become Double, and so does -2147483648, since the test uses the
            // absolute value.
            if (d == std::floor(d) && std::fabs(d) <= 2147483647.0) return netclient::TypedValue::Int(int32_t(d));
            return netclient::TypedValue::Double(d);
        }
        case Type::UnKnown: break;
    }
    Bad(member, "holds an unreadable value");
}

std::shared_ptr<netclient::TypedObject> ToObject(const JsonObject& o, const std::string& member) {
    if (o.type() != Type::Object) Bad(member, "must be an object");
    auto obj = netclient::TypedObject::Create();
    for (int i = 0; i < o.childCount(); ++i) obj->Put(*o[i]->name(), ToValue(*o[i], member));
    return obj;
}

// Builds one reply; a member left out keeps the default that Reply gives it. Used for the single
// reply and for each entry of replies, with member as the path so far, so errors read like
// replies.NAME.ret.
Reply ToReply(const JsonObject& o, const std::string& member) {
    if (o.type() != Type::Object) Bad(member, "must be an object");
    Reply r;
    for (int i = 0; i < o.childCount(); ++i) {
        const JsonObject& v = *o[i];
        const std::string& name = *v.name();
        const std::string at = member + "." + name;
        if (name == "silent") {
            r.silent = Flag(v, at);
        } else if (name == "ret") {
            r.ret = static_cast<int32_t>(Integer(v, at, INT32_MIN, INT32_MAX));
        } else if (name == "pack") {
            const auto p = PackFromName(Text(v, at));
            if (!p) Bad(at, "must be one of text, bytes, p0, p1, p2, p3");
            r.pack = *p;
        } else if (name == "dat") {
            r.dat = Text(v, at);
        } else if (name == "action") {
            const auto a = ActionFromName(Text(v, at));
            if (!a) Bad(at, "must be one of none, kick, ban, idle, close, logout");
            r.action = *a;
        } else {
            // An unknown name is an error rather than being skipped, so a misspelt member cannot
            // quietly leave a default in place.
            Bad(at, "is not a member of a reply");
        }
    }
    return r;
}

}  // namespace

// Starts from a default Scenario and overwrites just the members that the file names. The first
// bad member throws, so a caller gets either a complete scenario or none.
Scenario ParseScenario(const std::string& json) {
    const JsonObject root(json);
    if (root.type() != Type::Object) throw corelib::FormatException("scenario: the file must hold one JSON object");
    Scenario s;
    for (int i = 0; i < root.childCount(); ++i) {
        const JsonObject& v = *root[i];
        const std::string& name = *v.name();
        if (name == "handshake") {
            s.answerHandshake = Flag(v, name);
        } else if (name == "login") {
            const std::string& mode = Text(v, name);
            if (mode == "ok") s.login = Scenario::Login::Ok;
            else if (mode == "reject") s.login = Scenario::Login::Reject;
            else if (mode == "silent") s.login = Scenario::Login::Silent;
            else Bad(name, "must be ok, reject or silent");
        } else if (name == "zone") {
            s.zone = Text(v, name);
        } else if (name == "loginData") {
            s.loginData = ToObject(v, name);
        } else if (name == "rejectCode") {
            // The range check comes before the narrowing cast: 40000 is refused here, where the
            // bare cast would turn it into -25536.
            s.rejectCode = static_cast<int16_t>(Integer(v, name, INT16_MIN, INT16_MAX));
        } else if (name == "rejectMessage") {
            s.rejectMessage = Text(v, name);
        } else if (name == "reply") {
            s.reply = ToReply(v, name);
        } else if (name == "replies") {
            if (v.type() != Type::Object) Bad(name, "must be an object of replies by command");
            // The key is the command and the value its reply. The command also goes into the error
            // path, so a mistake can be found among many replies.
            for (int k = 0; k < v.childCount(); ++k) s.replies[*v[k]->name()] = ToReply(*v[k], name + "." + *v[k]->name());
        } else if (name == "heartbeat") {
            const std::string& mode = Text(v, name);
            if (mode != "reply" && mode != "silent") Bad(name, "must be reply or silent");
            s.answerHeartbeat = mode == "reply";
        } else if (name == "heartbeatCmd") {
            s.heartbeatCmd = Text(v, name);
        } else if (name == "push") {
            if (v.type() != Type::Object) Bad(name, "must be an object");
            for (int k = 0; k < v.childCount(); ++k) {
                const JsonObject& p = *v[k];
                const std::string at = name + "." + *p.name();
                if (*p.name() == "every") {
                    s.pushEvery = Number(p, at);
                    // Also refuses zero and negative intervals; Number has already refused
                    // anything that is not finite.
                    if (s.pushEvery < 0.01) Bad(at, "must be at least 0.01 seconds");
                } else if (*p.name() == "cmd") {
                    s.pushCmd = Text(p, at);
                } else if (*p.name() == "dat") {
                    s.pushDat = Text(p, at);
                } else {
                    Bad(at, "is not a member of push");
                }
            }
        } else if (name == "compressThreshold") {
            s.compressionThreshold = static_cast<uint32_t>(Integer(v, name, 0, UINT32_MAX));
        } else if (name == "timeLimit") {
            s.timeLimit = Number(v, name);
            if (s.timeLimit <= 0) Bad(name, "must be above 0 seconds");
        } else if (name == "messageLimit") {
            // The value passes through a double, which holds each whole number up to 2 to the
            // power 52 exactly, so the limit arrives without rounding.
            s.messageLimit = static_cast<uint64_t>(Integer(v, name, 1, INT64_C(1) << 52));
        } else {
            Bad(name, "is not a scenario member");
        }
    }
    return s;
}

// A file that cannot be opened throws FileNotFoundException outside the try block, so it stays
// distinct from a FormatException about the content.
Scenario LoadScenario(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw corelib::FileNotFoundException("cannot read the scenario file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return ParseScenario(ss.str());
    } catch (const corelib::Exception& e) {
        // Puts the path in front, since ParseScenario sees text alone and cannot say which file
        // was wrong.
        throw corelib::FormatException(path + ": " + e.what());
    }
}

}  // namespace gameserver

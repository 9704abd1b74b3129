/*
 * Models the SDK class in process. Install registers one wrapper per table entry with JavaBridge;
 * a call goes to a script if there is one, otherwise to the entry's body. Bodies check their
 * arguments, change the shared Model and queue answers through Reply, which needs an address from
 * "Init". DeliverDue runs as a frame service, counts the queue down and passes due answers to
 * Player::SendMessage. The Model's mutex is not recursive, so code here must release it before
 * calling a helper that takes it.
 */
#include "platform/device/Sdk.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/device/JavaModel.h"
#include "platform/engine/FrameServices.h"
#include "platform/engine/Player.h"

namespace device {

namespace {

using model::Args;

// An answer waiting in the queue; frames is the number of DeliverDue passes left.
struct PendingAnswer {
    int frames;
    std::string object, method, text;
};

// The mutex guards every field except scripts, which has its own lock.
struct Model {
    std::mutex mutex;
    model::Scripts scripts;
    bool answers = true;
    std::string address;
    std::vector<PendingAnswer> pending;
    std::set<std::string> granted;
    std::map<int32_t, std::string> configs;
    uint64_t issued = 0;  // tokens and receipts handed out
    uint64_t service = 0;
};

// Created on first use and never destroyed, so it stays usable while other static objects are torn
// down at exit.
Model& M() {
    static Model* m = new Model();
    return *m;
}

const std::string& ClassName() {
    static const std::string* name = new std::string(Sdk::kClassName);
    return *name;
}

int32_t IntArg(const std::string& method, const Args& a, size_t i) {
    return model::Arg<int32_t>(ClassName(), method, a, i, "int");
}

std::optional<std::string> StrArg(const std::string& method, const Args& a, size_t i) {
    return model::StrArg(ClassName(), method, a, i);
}

// (int sdkId, String arg), the shape of most methods.
int32_t IdAndText(const std::string& method, const Args& a, std::optional<std::string>* text = nullptr) {
    model::Arity(ClassName(), method, a, 2);
    int32_t id = IntArg(method, a, 0);
    // The text is checked even when the caller does not ask for it, so a wrong type still raises a
    // signature error.
    auto t = StrArg(method, a, 1);
    if (text) *text = std::move(t);
    return id;
}

// The model's answer, when its answers are on and "Init" gave an address.
void Reply(const std::string& method, std::string text) {
    // The address is copied under the lock, which is then released because AnswerAfter takes it
    // again. The answer keeps this address even if "Init" is called again before delivery.
    std::string address;
    {
        std::lock_guard lock(M().mutex);
        if (!M().answers || M().address.empty()) return;
        address = M().address;
    }
    Sdk::AnswerAfter(Sdk::kAnswerFrames, address, method, std::move(text));
}

// 32 hex digits, different for every call of a run and the same in every run.
std::string IssueSecret(int32_t id, const std::optional<std::string>& arg) {
    uint64_t n;
    {
        std::lock_guard lock(M().mutex);
        // The running number goes into the seed, so two calls with equal arguments still differ.
        // Restart sets it back to 0, which makes a new run repeat the same sequence.
        n = ++M().issued;
    }
    auto fnv = [](uint64_t h, const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        return h;
    };
    // The first call with id 1 and text "abc" has the seed "1:1:abc". It is hashed twice, with
    // different starting values and a "#" added the second time, and each 64-bit hash is padded to
    // 16 digits. A null text counts as empty.
    const std::string seed = std::to_string(n) + ":" + std::to_string(id) + ":" + arg.value_or("");
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx",
                  static_cast<unsigned long long>(fnv(14695981039346656037ull, seed)),
                  static_cast<unsigned long long>(fnv(1469598103934665603ull, seed + "#")));
    return out;
}

// Splits at commas, trims spaces and tabs and drops empty items: " a, ,b" gives "a" and "b".
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    // The end position itself is allowed, so the item after the last comma is handled; start then
    // becomes size + 1 and ends the loop.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string item = list.substr(start, comma - start);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        if (first != std::string::npos) names.push_back(item.substr(first, last - first + 1));
        start = comma + 1;
    }
    return names;
}

// The set makes the result sorted and free of duplicates, whatever order the names came in.
std::string Joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

bool Known(int32_t id) { return id == Sdk::kSdkId; }

// One method of the class: the name it is registered under and the body that runs when no script
// replaces it. The body is given the name for its error texts.
struct Entry {
    const char* name;
    std::function<JavaValue(const std::string&, const Args&)> body;
};

std::vector<Entry> Entries() {
    std::vector<Entry> e;
    auto add = [&](const char* n, std::function<JavaValue(const std::string&, const Args&)> f) {
        e.push_back(Entry{n, std::move(f)});
    };
    add("Init", [](auto& m, auto& a) -> JavaValue {
        model::Arity(ClassName(), m, a, 2);
        auto object = StrArg(m, a, 0);
        // The second text is only checked for its type.
        StrArg(m, a, 1);
        {
            std::lock_guard lock(M().mutex);
            // A null object name becomes an empty address, which switches the model's answers off
            // until a later "Init" names an object.
            M().address = object.value_or("");
        }
        Reply("OnSdkInit", "0");
        return nullptr;
    });
    add("GetAllSdk", [](auto& m, auto& a) -> JavaValue {
        model::Arity(ClassName(), m, a, 0);
        return "[{\"id\":" + std::to_string(Sdk::kSdkId) + ",\"name\":\"" + Sdk::kSdkName + "\"}]";
    });
    add("getSdkId", [](auto& m, auto& a) -> JavaValue {
        model::Arity(ClassName(), m, a, 1);
        // A null or unknown name gives 0, which Known refuses.
        return StrArg(m, a, 0) == Sdk::kSdkName ? Sdk::kSdkId : int32_t{0};
    });
    add("GetPermissions", [](auto& m, auto& a) -> JavaValue {
        model::Arity(ClassName(), m, a, 0);
        std::lock_guard lock(M().mutex);
        return Joined(M().granted);
    });
    add("CheckPermission", [](auto& m, auto& a) -> JavaValue {
        model::Arity(ClassName(), m, a, 1);
        auto p = StrArg(m, a, 0);
        std::lock_guard lock(M().mutex);
        // Null is never granted and gives false.
        return p && M().granted.count(*p) != 0;
    });
    add("RequestPermissions", [](auto& m, auto& a) -> JavaValue {
        model::Arity(ClassName(), m, a, 1);
        auto list = StrArg(m, a, 0);
        std::set<std::string> asked;
        for (auto& n : SplitNames(list.value_or(""))) asked.insert(n);
        {
            std::lock_guard lock(M().mutex);
            // Everything asked for is granted at once and added to earlier grants. The answer
            // lists only the names of this request: "mic,cam,mic" is answered with "cam,mic".
            M().granted.insert(asked.begin(), asked.end());
        }
        Reply("OnSdkPermissionRequest", Joined(asked));
        return nullptr;
    });
    add("SdkConfig", [](auto& m, auto& a) -> JavaValue {
        std::optional<std::string> arg;
        int32_t id = IdAndText(m, a, &arg);
        if (!Known(id)) return nullptr;
        std::lock_guard lock(M().mutex);
        // A text is stored and returned; null only reads what was stored before, or gives null
        // when there is nothing.
        if (arg) M().configs[id] = *arg;
        auto it = M().configs.find(id);
        if (it == M().configs.end()) return nullptr;
        return it->second;
    });
    add("GetChannel", [](auto& m, auto& a) -> JavaValue {
        return Known(IdAndText(m, a)) ? JavaValue(std::string(Sdk::kSdkName)) : JavaValue(nullptr);
    });
    add("Login", [](auto& m, auto& a) -> JavaValue {
        std::optional<std::string> arg;
        int32_t id = IdAndText(m, a, &arg);
        if (!Known(id)) return false;
        // The token is issued before Reply decides whether to send, so the running number advances
        // even when answers are off.
        Reply("OnSdkLogin", "{\"code\":0,\"sdkId\":" + std::to_string(id) + ",\"uid\":\"player\",\"token\":\"" +
                                IssueSecret(id, arg) + "\"}");
        return true;
    });
    add("Logout", [](auto& m, auto& a) -> JavaValue {
        if (!Known(IdAndText(m, a))) return false;
        Reply("OnSdkLogout", "0");
        return true;
    });
    add("Pay", [](auto& m, auto& a) -> JavaValue {
        std::optional<std::string> arg;
        int32_t id = IdAndText(m, a, &arg);
        if (!Known(id)) return false;
        // Receipts share the running number with login tokens: a payment right after the first
        // login uses number 2.
        Reply("OnSdkPay", "{\"code\":0,\"sdkId\":" + std::to_string(id) + ",\"receipt\":\"" + IssueSecret(id, arg) +
                              "\"}");
        return true;
    });
    // Returns whether the id is known but, unlike the exit view, queues no answer.
    add("ShowAccountCenter", [](auto& m, auto& a) -> JavaValue { return Known(IdAndText(m, a)); });
    add("ShowExitView", [](auto& m, auto& a) -> JavaValue {
        if (!Known(IdAndText(m, a))) return false;
        Reply("OnSdkExit", "0");
        return true;
    });
    // Has no effect beyond the argument check, so a call with a wrong signature still fails as it
    // would in Java.
    add("Share", [](auto& m, auto& a) -> JavaValue {
        IdAndText(m, a);
        return nullptr;
    });
    add("Invite", [](auto& m, auto& a) -> JavaValue {
        IdAndText(m, a);
        return nullptr;
    });
    add("Invoke", [](auto& m, auto& a) -> JavaValue {
        model::Arity(ClassName(), m, a, 3);
        IntArg(m, a, 0);
        StrArg(m, a, 1);
        StrArg(m, a, 2);
        return nullptr;
    });
    return e;
}

// Built once and never changed or freed. Install keeps references to the entries, so the vector
// must not grow or move afterwards.
const std::vector<Entry>& Table() {
    static const std::vector<Entry>* t = new std::vector<Entry>(Entries());
    return *t;
}

// Hands the answers that are due to the frame's message delivery (which follows in the same
// phase).
void DeliverDue() {
    std::vector<PendingAnswer> due;
    {
        std::lock_guard lock(M().mutex);
        auto& p = M().pending;
        // Counts first and tests afterwards, so an answer queued with 3 goes through 2 and 1 and
        // leaves on the third pass.
        for (auto& a : p) --a.frames;
        // The stable partition keeps due answers in the order they were queued.
        auto split = std::stable_partition(p.begin(), p.end(), [](const PendingAnswer& a) { return a.frames <= 0; });
        due.assign(std::make_move_iterator(p.begin()), std::make_move_iterator(split));
        p.erase(p.begin(), split);
    }
    // Sent after the lock is released, from a list of their own, so sending cannot block on the
    // Model's mutex.
    for (auto& a : due) torvex::Player::SendMessage(a.object, a.method, corelib::Value(a.text));
}

}  // namespace

const std::vector<std::string>& Sdk::MethodNames() {
    static const std::vector<std::string>* names = [] {
        auto* v = new std::vector<std::string>();
        for (const Entry& e : Table()) v->push_back(e.name);
        return v;
    }();
    return *names;
}

void Sdk::Install() {
    std::map<std::string, StaticMethod> methods;
    for (const Entry& e : Table()) {
        std::string name = e.name;
        methods[name] = [name, &e](const Args& args) -> JavaValue {
            // Scripts are looked up at each call, so one set after Install takes effect at once. A
            // script also replaces the body's argument checks.
            if (StaticMethod script = M().scripts.Find(name)) return script(args);
            return e.body(name, args);
        };
    }
    JavaBridge::RegisterClass(kClassName, std::move(methods));
    std::lock_guard lock(M().mutex);
    // The class is registered on every Install, but a stored service id prevents a second delivery
    // service, which would count frames down twice as fast.
    if (!M().service)
        M().service = torvex::FrameServices::Add(torvex::FramePhase::Messages, "device sdk answers", -10, &DeliverDue);
}

void Sdk::Uninstall() {
    JavaBridge::UnregisterClass(kClassName);
    uint64_t service;
    {
        std::lock_guard lock(M().mutex);
        // The id is taken and zeroed under the lock, and the service is removed outside it because
        // DeliverDue needs the same lock. Scripts, address and permissions survive until Restart.
        service = M().service;
        M().service = 0;
        M().pending.clear();
    }
    if (service) torvex::FrameServices::Remove(service);
}

void Sdk::Restart() {
    M().scripts.ClearAll();
    {
        std::lock_guard lock(M().mutex);
        M().answers = true;
        M().address.clear();
        M().pending.clear();
        M().granted.clear();
        M().configs.clear();
        M().issued = 0;
    }
    // Runs after the lock is released, since Install takes it. The service id was left alone
    // above, so a running delivery service is kept.
    Install();
}

// The name is not checked: one that is not in the method table is stored but never looked up.
void Sdk::Script(const std::string& method, StaticMethod fn) { M().scripts.Set(method, std::move(fn)); }

void Sdk::ScriptAnswer(const std::string& method, JavaValue answer) { M().scripts.Answer(method, std::move(answer)); }

void Sdk::ScriptFailure(const std::string& method, std::string message) {
    M().scripts.Failure(method, std::move(message));
}

void Sdk::ClearScripts() { M().scripts.ClearAll(); }

// Reply tests this switch when an answer is queued, so turning it off does not withdraw answers
// already waiting.
void Sdk::SetAnswers(bool on) {
    std::lock_guard lock(M().mutex);
    M().answers = on;
}

// Bypasses the queue, the address and the answer switch, so it also works before "Init".
void Sdk::Answer(const std::string& object, const std::string& method, const std::string& text) {
    torvex::Player::SendMessage(object, method, corelib::Value(text));
}

void Sdk::AnswerAfter(int frames, const std::string& object, const std::string& method, std::string text) {
    std::lock_guard lock(M().mutex);
    // Zero and negative counts become 1, which means the next delivery pass.
    M().pending.push_back(PendingAnswer{std::max(frames, 1), object, method, std::move(text)});
}

size_t Sdk::pendingAnswers() {
    std::lock_guard lock(M().mutex);
    return M().pending.size();
}

std::vector<JavaCall> Sdk::Calls() {
    std::vector<JavaCall> out;
    for (auto& c : JavaBridge::Calls())
        if (c.className == kClassName) out.push_back(std::move(c));
    return out;
}

std::string Sdk::answerObject() {
    std::lock_guard lock(M().mutex);
    return M().address;
}

std::vector<std::string> Sdk::grantedPermissions() {
    std::lock_guard lock(M().mutex);
    return {M().granted.begin(), M().granted.end()};
}

int Sdk::openHandles() { return JavaBridge::OpenHandles(kClassName); }

}  // namespace device

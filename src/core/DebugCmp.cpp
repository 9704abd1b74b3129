/*
 * Builds a tree of named pages and draws one branch of it as tabs in an immediate-mode window.
 * Awake makes the root with a console page and a resource page. OnGUI then draws either the small
 * opener window or DrawDir, which walks down the tree by each directory's idx until it reaches a
 * page and calls its Draw. The console page collects log entries from its construction on, whether
 * or not the window is open, while the resource page reads its list only on request through the
 * shared hooks. Update has to run after a screen size change before OnGUI draws again.
 */
#include "core/DebugCmp.h"

#include "platform/corelib/DateFormat.h"
#include "platform/corelib/Format.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/gui/Gui.h"
#include "platform/engine/math/Color.h"

namespace vask {

using torvex::Gui;

namespace {

constexpr const char* kRootName = "\xE8\xB0\x83\xE8\xAF\x95\xE5\x99\xA8";            // 调试器
constexpr const char* kConsoleName = "\xE6\x8E\xA7\xE5\x88\xB6\xE5\x8F\xB0";         // 控制台
constexpr const char* kResName = "\xE8\xB5\x84\xE6\xBA\x90";                          // 资源
constexpr const char* kOpen = "\xE6\x89\x93\xE5\xBC\x80";                             // 打开
constexpr const char* kClose = "\xE2\x9C\x95";                                        // ✕
constexpr const char* kKeepNewest = "\xE4\xBF\x9D\xE6\x8C\x81\xE6\x9C\x80\xE6\x96\xB0";  // 保持最新
constexpr const char* kRefresh = "\xE5\x88\xB7\xE6\x96\xB0";                          // 刷新

// Device orientation codes.
constexpr int kPortraitUpsideDown = 2;
constexpr int kLandscapeLeft = 3;
constexpr int kLandscapeRight = 4;

// The object is allocated once and never deleted, so the hooks stay usable while other static
// objects are being destroyed at exit.
DebugCmp::Hooks& H() {
    static DebugCmp::Hooks* h = new DebugCmp::Hooks();
    return *h;
}

// Types other than 2 and 3 become 0, so 1 and 4 both count and show as errors. Entries stored by
// the console thus have one of the three types that SetInfoInc counts.
int32_t Fold(int32_t type) {
    if (type == 2 || type == 3) return type;
    return 0;
}

}  // namespace

void DebugCmp::SetHooks(Hooks hooks) { H() = std::move(hooks); }

// With an empty root, "a/b/c" creates directories a and b and puts the page in b as c. A failed
// call changes nothing: once one directory is missing, the new one is empty, so no later part can
// collide.
void DebugCmp::DirNode::AddFileNode(const std::string& path, std::shared_ptr<DebugWin> v) {
    if (!v || path.empty()) {
        torvex::Log::Error("error");
        return;
    }
    std::vector<std::string> parts = corelib::Split(path, '/');
    // A raw pointer is enough here because the parent's ns owns each directory before cur moves to
    // it.
    DirNode* cur = this;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::shared_ptr<Node> found;
        for (const auto& n : cur->ns)
            if (n && n->nm == parts[i]) {
                found = n;
                break;
            }
        if (!found) {
            if (last) {
                cur->ns.push_back(std::make_shared<FileNode>(parts[i], std::move(v)));
                return;
            }
            auto dir = std::make_shared<DirNode>(parts[i]);
            cur->ns.push_back(dir);
            cur = dir.get();
            continue;
        }
        // The full path already names a node, so the page is refused rather than replaced.
        if (last) break;
        // The cast gives null when the path would have to continue below a page.
        cur = dynamic_cast<DirNode*>(found.get());
        if (!cur) break;
    }
    torvex::Log::Error("error");
}

DebugCmp::ConsoleWin::Info& DebugCmp::ConsoleWin::Info::Fill(const corelib::CivilTime& tm, int32_t tp, std::string con,
                                                             std::string sta) {
    time = tm;
    type = tp;
    condition = std::move(con);
    stackTrace = std::move(sta);
    return *this;
}

DebugCmp::ConsoleWin::ConsoleWin() {
    // The handler holds a bare this pointer, so the subscription must not outlive the object; the
    // destructor ends it.
    mLogSubscription = torvex::Log::mainThreadMessage().Subscribe([this](const torvex::LogEntry& e) {
        OnLogMessageReceived(e.message, e.stackTrace, static_cast<int32_t>(e.type));
    });
}

DebugCmp::ConsoleWin::~ConsoleWin() { torvex::Log::mainThreadMessage().Unsubscribe(mLogSubscription); }

void DebugCmp::ConsoleWin::SetInfoInc(int32_t type, int32_t inc) {
    switch (type) {
        case 0: mErrorQty += inc; break;
        case 2: mWarningQty += inc; break;
        case 3: mLogQty += inc; break;
        default: break;
    }
}

// Keeps the three counters equal to the number of queued entries of each type. The new entry is
// counted first, and a recycled one is uncounted under its old type.
void DebugCmp::ConsoleWin::OnLogMessageReceived(const std::string& condition, const std::string& stackTrace,
                                                int32_t type) {
    const int32_t folded = Fold(type);
    SetInfoInc(folded, 1);
    InfoPtr entry;
    // Entries are reused once the queue holds more than mMaxQty, so with 1000 it grows to 1001 and
    // stays there.
    if (static_cast<int32_t>(mInfos.size()) > mMaxQty) {
        entry = mInfos.front();
        mInfos.pop_front();
        // The object is about to carry a different message, so a selection left on it would jump
        // to the new entry.
        if (entry == mSltInfo) mSltInfo.reset();
        // This must come before Fill, which overwrites the old type.
        SetInfoInc(entry->type, -1);
    } else {
        entry = std::make_shared<Info>();
    }
    entry->Fill(torvex::Time::LocalNow(), folded, condition, stackTrace);
    mInfos.push_back(std::move(entry));
}

std::string DebugCmp::ConsoleWin::RichText(const Info& info, bool selected) {
    torvex::Color c = info.type == 0 ? torvex::Color::Red() : info.type == 2 ? torvex::Color::Yellow() : torvex::Color::White();
    torvex::Rgba8 b(c);
    // Each channel is written as two hex digits, so a byte of 10 gives "0a". The message is passed
    // as an argument, so braces in it are not read as placeholders.
    std::string text = corelib::Format("<color=#{0:x2}{1:x2}{2:x2}{3:x2}>{4} {5}</color>", b.r, b.g, b.b, b.a,
                                       corelib::FormatDate(info.time, "[HH:mm:ss.fff]"), info.condition);
    // Added after the closing tag, so the stack trace does not take the entry's colour.
    if (selected) text += "\n" + info.stackTrace;
    return text;
}

void DebugCmp::ConsoleWin::Draw() {
    Gui::BeginHorizontal();
    if (Gui::Button("Clear")) {
        // List, selection and counters are reset together, since the counters are never recomputed
        // from the list.
        mInfos.clear();
        mSltInfo.reset();
        mLogQty = mWarningQty = mErrorQty = 0;
    }
    mIsLockConScroll = Gui::Toggle(mIsLockConScroll, kKeepNewest);
    mHasLogInfo = Gui::Toggle(mHasLogInfo, "Log " + std::to_string(mLogQty));
    mHasWarningInfo = Gui::Toggle(mHasWarningInfo, "Warning " + std::to_string(mWarningQty));
    mHasErrorInfo = Gui::Toggle(mHasErrorInfo, "Error " + std::to_string(mErrorQty));
    Gui::EndHorizontal();

    Gui::BeginVertical("box");
    // While the toggle is on, the vertical position is overwritten in each pass, so scrolling back
    // requires switching it off.
    if (mIsLockConScroll) mConScrollPosition.y = Gui::kScrollEnd;
    mConScrollPosition = Gui::BeginScrollView(mConScrollPosition);
    // A copy: selecting an entry does not change the queue, but a handler may log.
    std::vector<InfoPtr> shown(mInfos.begin(), mInfos.end());
    for (const InfoPtr& info : shown) {
        if ((info->type == 0 && !mHasErrorInfo) || (info->type == 2 && !mHasWarningInfo) ||
            (info->type == 3 && !mHasLogInfo))
            continue;
        const bool selected = info == mSltInfo;
        Gui::BeginHorizontal();
        // Works like a radio button: choosing another entry moves the selection, and clicking the
        // selected one leaves it. The stack trace appears in the next pass, because selected was
        // read before the click.
        if (Gui::Toggle(selected, "", 20) && !selected) mSltInfo = info;
        Gui::Label(RichText(*info, selected));
        Gui::EndHorizontal();
    }
    Gui::EndScrollView();
    Gui::EndVertical();
}

void DebugCmp::ResWin::Draw() {
    Gui::BeginHorizontal();
    if (Gui::Button(kRefresh)) {
        // The list is a snapshot that stays until the next press, and its entries hold their
        // assets until then. Without a hook the list becomes empty.
        assets = H().getAvailableAssets ? H().getAvailableAssets() : std::vector<Entry>{};
        fetched = true;
    }
    if (Gui::Button("Release Asset") && H().releaseAsset) H().releaseAsset(100);
    Gui::EndHorizontal();
    Gui::BeginVertical("box");
    mScrollPosition = Gui::BeginScrollView(mScrollPosition);
    for (size_t i = 0; i < assets.size(); ++i) {
        Gui::BeginHorizontal();
        Gui::Label(std::to_string(i), 240);
        Gui::Label(assets[i].name);
        Gui::EndHorizontal();
    }
    Gui::EndScrollView();
    Gui::EndVertical();
}

DebugCmp::DebugCmp() = default;

void DebugCmp::Awake() {
    mDir = std::make_shared<DirNode>(kRootName);
    mDir->ns.push_back(std::make_shared<FileNode>(kConsoleName, std::make_shared<ConsoleWin>()));
    mDir->ns.push_back(std::make_shared<FileNode>(kResName, std::make_shared<ResWin>()));
}

void DebugCmp::OnDestroy() { mDir.reset(); }

// Recomputes the window only when the screen size changes, so the rectangle that Gui::Window
// returned survives between changes. The orientation is read only at that moment.
void DebugCmp::UpdateWindowRect() {
    const int32_t w = torvex::Screen::width(), h = torvex::Screen::height();
    if (w == mWidth && h == mHeight) return;
    mWidth = w;
    mHeight = h;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    switch (torvex::Screen::deviceOrientation()) {
        // On a 1080 x 1920 screen this gives 1020 x 930, the upper half; the default case gives
        // 1020 x 1860.
        case kPortraitUpsideDown: mWinRect = {30, 30, fw - 60, fh * 0.5f - 30}; break;
        case kLandscapeLeft:
        // On a 1920 x 1080 screen this gives 930 x 1020, the left half.
        case kLandscapeRight: mWinRect = {30, 30, fw * 0.5f - 30, fh - 60}; break;
        default: mWinRect = {30, 30, fw - 60, fh - 60}; break;
    }
}

void DebugCmp::Update() { UpdateWindowRect(); }

void DebugCmp::OnGUI() {
    // Between a size change and the next Update, mWinRect still belongs to the old size, so the
    // pass is skipped.
    if (torvex::Screen::width() != mWidth || torvex::Screen::height() != mHeight) return;
    if (!mIsOpen) {
        mIconRect = Gui::Window(
            0, mIconRect,
            [this](int) {
                if (Gui::Button(kOpen, 100, 40) && mDir) mIsOpen = true;
            },
            kRootName);
        return;
    }
    mWinRect = Gui::Window(
        0, mWinRect, [this](int) { if (mDir) DrawDir(*mDir, true); }, mDir ? mDir->nm : std::string());
}

void DebugCmp::DrawDir(DirNode& node, bool root) {
    Gui::BeginHorizontal();
    std::vector<std::string> captions;
    // A null node still gets an empty caption, which keeps toolbar positions equal to indexes in
    // ns.
    for (const auto& n : node.ns) captions.push_back(n ? n->nm : std::string());
    node.idx = Gui::Toolbar(node.idx, captions, 30);
    // Only the root row has the close button. The page below is still drawn in this pass, and the
    // opener returns with the next one.
    if (root && Gui::Button(kClose, 30, 30)) mIsOpen = false;
    Gui::EndHorizontal();
    // Also covers an empty directory, where idx 0 is already out of range.
    if (node.idx < 0 || node.idx >= static_cast<int32_t>(node.ns.size())) return;
    // The copied pointer keeps the child alive while it draws, even if its Draw changes the tree.
    std::shared_ptr<Node> child = node.ns[static_cast<size_t>(node.idx)];
    if (auto* dir = dynamic_cast<DirNode*>(child.get())) {
        DrawDir(*dir, false);
    } else if (auto* file = dynamic_cast<FileNode*>(child.get())) {
        if (file->val) file->val->Draw();
    }
}

const corelib::Type& DebugCmp::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<DebugCmp>("DebugCmp", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Done();
    return t;
}

}  // namespace vask

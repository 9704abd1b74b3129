#pragma once
// A debugging window drawn in the immediate-mode GUI pass: a console of the engine log (type
// filters, counts, times and the stack trace of a selected entry) and a resource page that
// lists the assets in memory and can force a full release. Closed, it shows only a small
// window with an open button. Pages hang in a tree of named nodes.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/corelib/Clock.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"

namespace vask {

class DebugCmp : public torvex::ScriptComponent {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    static constexpr int32_t OFFSET = 30;

    class DebugWin {
    public:
        virtual ~DebugWin() = default;
        virtual void Draw() = 0;
    };

    struct Node {
        explicit Node(std::string name) : nm(std::move(name)) {}
        virtual ~Node() = default;
        std::string nm;
    };

    struct FileNode : Node {
        FileNode(std::string name, std::shared_ptr<DebugWin> v) : Node(std::move(name)), val(std::move(v)) {}
        std::shared_ptr<DebugWin> val;
    };

    struct DirNode : Node {
        using Node::Node;
        std::vector<std::shared_ptr<Node>> ns;
        int32_t idx = 0;
        // Adds the page under a "/"-separated path of captions, making directories on the way.
        // Logs "error" and changes nothing for a null page, an empty path, a path that exists or
        // one that runs through a page.
        void AddFileNode(const std::string& path, std::shared_ptr<DebugWin> v);
    };

    class ConsoleWin : public DebugWin {
    public:
        struct Info {
            corelib::CivilTime time;
            int32_t type = 3;
            std::string condition;
            std::string stackTrace;
            Info& Fill(const corelib::CivilTime& tm, int32_t tp, std::string con, std::string sta);
        };
        using InfoPtr = std::shared_ptr<Info>;

        // Attached to the engine log's main-thread event from construction to destruction.
        ConsoleWin();
        ~ConsoleWin() override;
        ConsoleWin(const ConsoleWin&) = delete;
        ConsoleWin& operator=(const ConsoleWin&) = delete;

        void OnLogMessageReceived(const std::string& condition, const std::string& stackTrace, int32_t type);
        // 0 errors, 2 warnings, 3 plain messages; other types nothing.
        void SetInfoInc(int32_t type, int32_t inc);
        void Draw() override;

        std::deque<InfoPtr> mInfos;
        InfoPtr mSltInfo;
        torvex::Vec2 mConScrollPosition{0, 0};
        bool mIsLockConScroll = true;
        bool mHasLogInfo = true;
        bool mHasWarningInfo = true;
        bool mHasErrorInfo = true;
        int32_t mLogQty = 0;
        int32_t mWarningQty = 0;
        int32_t mErrorQty = 0;
        int32_t mMaxQty = 1000;

        // "<color=#rrggbbaa>[HH:mm:ss.fff] message</color>", and the stack when selected.
        static std::string RichText(const Info& info, bool selected);

    private:
        uint64_t mLogSubscription = 0;
    };

    class ResWin : public DebugWin {
    public:
        // One listed asset: its name, and the asset kept while listed.
        struct Entry {
            std::string name;
            std::shared_ptr<const void> asset;
        };
        void Draw() override;
        std::vector<Entry> assets;
        bool fetched = false;
        torvex::Vec2 mScrollPosition{0, 0};
    };

    // What the resource page asks of the asset manager.
    struct Hooks {
        // The finished assets that still hold a bundle or an object.
        std::function<std::vector<ResWin::Entry>()> getAvailableAssets;
        // A release at the given level.
        std::function<void(int32_t level)> releaseAsset;
    };
    static void SetHooks(Hooks hooks);

    DebugCmp();

    void Awake() override;
    void Update() override;
    void OnGUI() override;
    // Drops the tree, so the console stops collecting.
    void OnDestroy() override;

    // The window size rule of this frame.
    void UpdateWindowRect();

    std::shared_ptr<DirNode> mDir;
    bool mIsOpen = false;
    torvex::Rect mIconRect{30, 30, 60, 60};
    torvex::Rect mWinRect;
    int32_t mWidth = 0;
    int32_t mHeight = 0;

private:
    void DrawDir(DirNode& node, bool root);
};

}  // namespace vask

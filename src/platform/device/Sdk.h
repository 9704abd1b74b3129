#pragma once
// The maker's Android SDK class, modelled in process: its static methods under their Java
// names and signatures (SDK ids as int, texts as String with null allowed), with the model's own
// answers, scripted answers and failures for tests, and the way back: answers go as (object
// name, method, one text) to a named scene object, queued from any thread and delivered on the
// main thread as a message (torvex::Player::SendMessage).
//
// The model's own answers (on by default): "Init" is answered with "OnSdkInit" "0", a login
// with "OnSdkLogin" and a token text, a logout with "OnSdkLogout" "0", a payment with
// "OnSdkPay" and a receipt text, a permission request with "OnSdkPermissionRequest" and the
// granted names, the exit view with "OnSdkExit" "0"; each kAnswerFrames frames after the call,
// addressed to the object name "Init" was given. Without an "Init" there is no address and no
// answer.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/JavaBridge.h"

namespace device {

class Sdk {
public:
    static constexpr const char* kClassName = "net.ostrel.sdk.SDK";
    // The model's one SDK.
    static constexpr int32_t kSdkId = 1;
    static constexpr const char* kSdkName = "linux";
    // Frames between a call and the model's answer to it.
    static constexpr int kAnswerFrames = 3;

    // The static methods, in the class's order.
    static const std::vector<std::string>& MethodNames();

    // Registers the class with the bridge and the answer delivery with the frame (once).
    static void Install();
    // Takes the class and the answer delivery out.
    static void Uninstall();
    // A new run: drops the scripts, pending answers, the answer address, permissions and
    // configurations, and turns the model's own answers back on.
    static void Restart();

    // Scripted answers, checked before the model's own (a scripted method sends no answer).
    static void Script(const std::string& method, StaticMethod fn);
    static void ScriptAnswer(const std::string& method, JavaValue answer);
    // The method throws JavaException(message).
    static void ScriptFailure(const std::string& method, std::string message);
    static void ClearScripts();
    // The model's own answer messages on or off.
    static void SetAnswers(bool on);

    // The way back, from any thread: `method`(text) on the first active object named `object`,
    // at the start of the next frame, or after `frames` frames (at least 1).
    static void Answer(const std::string& object, const std::string& method, const std::string& text);
    static void AnswerAfter(int frames, const std::string& object, const std::string& method, std::string text);
    // Answers not yet handed to the frame.
    static size_t pendingAnswers();

    // What the calls left behind.
    static std::vector<JavaCall> Calls();  // the calls of this class, oldest first
    static std::string answerObject();     // the object name "Init" was given ("" before)
    static std::vector<std::string> grantedPermissions();
    static int openHandles();
};

}  // namespace device

// Pasting and sending into stand-in chat programs on the real desktop: the exact text arrives in
// the right window, and nothing is typed anywhere when the clipboard, the target or the
// foreground fails.
#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "shell/commands.h"
#include "chat/chat_commands.h"
#include "chat/chat_finder_win.h"
#include "chat/delivery.h"
#include "wine/chat_lab.h"

namespace {

using chat_lab::FakeChat;
using chat_lab::FakeOptions;
using chat_lab::Report;

// The emoji lies outside the BMP and takes a surrogate pair in UTF-16, so a comparison with this
// text also catches a conversion that splits or drops half of it.
const std::string kReply = "您好，请问有什么可以帮您？😀";
const std::string kNotInFront = "未能切换到微信窗口（已复制，可手动粘贴）";

// Each test gets a lab of its own, while the decoy is the one instance that Decoy::get() hands
// out. A test puts the decoy in front, runs a command, then reads what reached the fakes and the
// decoy.
class ChatPaste : public ::testing::Test {
 protected:
  void SetUp() override {
    // This global outlives a test, and two tests below set it; a handle left over would make the
    // next test try a docked window it never started.
    chat::LAST_DOCKED_CHAT_HWND = nullptr;
    ASSERT_NE(decoy.hwnd(), nullptr);
  }

  FakeChat* start(FakeOptions o = {}) {
    FakeChat* fake = lab.start(o);
    EXPECT_NE(fake, nullptr) << "fake chat did not start";
    return fake;
  }

  // Brings the test's own window forward: the focus a paste must not type into.
  void decoy_in_front() { ASSERT_TRUE(decoy.bring_to_front()); }

  // Goes through the command rows, so the argument names and the reply are tested along with the
  // delivery. A command that no row handles gives an empty optional: that is recorded as a
  // failure, and a rejection takes its place so the test can go on.
  shell::PageReply call(const char* command, nlohmann::json args = nlohmann::json::object()) {
    shell::CommandContext ctx;
    auto reply = shell::dispatch_in(chat::chat_command_rows(), ctx, {command, std::move(args), "float"});
    EXPECT_TRUE(reply.has_value()) << command;
    return reply.value_or(shell::PageReply::reject("not handled"));
  }

  // Nothing may arrive: give stray keys time to land before looking.
  static void settle() { Sleep(300); }

  chat_lab::Lab lab;
  chat_lab::Decoy& decoy = chat_lab::Decoy::get();
};

TEST_F(ChatPaste, SendTypesTheExactTextThenEnter) {
  FakeChat* chat = start();
  decoy_in_front();
  auto reply = call("send_to_wechat", {{"text", kReply}});
  EXPECT_TRUE(reply.resolved);
  EXPECT_EQ(reply.value, "已发送到微信");
  const Report r = chat->wait_for([](const Report& r) { return r.enters > 0; });
  EXPECT_EQ(r.enters, 1);
  EXPECT_EQ(r.sent, kReply) << "Ctrl+V arrived before Enter";
  EXPECT_EQ(GetForegroundWindow(), chat->hwnd);
  EXPECT_EQ(decoy.text(), "");
}

TEST_F(ChatPaste, PasteTypesTheTextWithoutEnter) {
  FakeChat* chat = start();
  decoy_in_front();
  auto reply = call("paste_to_wechat", {{"text", kReply}});
  EXPECT_TRUE(reply.resolved);
  EXPECT_EQ(reply.value, "已复制并粘贴到微信");
  Report r = chat->wait_for([](const Report& r) { return !r.text.empty(); });
  // The text is there already; the pause gives a wrong Enter time to arrive, and the second report
  // would show it.
  settle();
  r = chat->report();
  EXPECT_EQ(r.text, kReply);
  EXPECT_EQ(r.enters, 0);
  EXPECT_EQ(chat_lab::clipboard_text(), kReply);
}

TEST_F(ChatPaste, EmptySendPressesEnterOnWhatTheBoxHolds) {
  FakeChat* chat = start();
  decoy_in_front();
  ASSERT_TRUE(call("paste_to_wechat", {{"text", "草稿"}}).resolved);
  chat->wait_for([](const Report& r) { return r.text == "草稿"; });
  ASSERT_TRUE(call("send_to_wechat", {{"text", ""}}).resolved);
  const Report r = chat->wait_for([](const Report& r) { return r.enters > 0; });
  EXPECT_EQ(r.sent, "草稿");
}

TEST_F(ChatPaste, BusyClipboardTouchesNoWindow) {
  FakeChat* chat = start();
  decoy_in_front();
  const std::wstring held = L"Local\\vel_test_clip_held_" + std::to_wstring(GetCurrentProcessId());
  const std::wstring release = L"Local\\vel_test_clip_release_" + std::to_wstring(GetCurrentProcessId());
  HANDLE held_event = CreateEventW(nullptr, TRUE, FALSE, held.c_str());
  HANDLE release_event = CreateEventW(nullptr, TRUE, FALSE, release.c_str());
  std::wstring cmd = L"\"" + (chat_lab::module_dir() / L"clipboard_holder.exe").wstring() + L"\" " + held + L" " + release;
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION holder{};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &holder));
  // Only once the holder has signalled is the clipboard known to be taken; calling earlier could
  // let a write succeed.
  ASSERT_EQ(WaitForSingleObject(held_event, 5000), WAIT_OBJECT_0);

  for (const char* command : {"send_to_wechat", "paste_to_wechat", "clipboard_write"}) {
    SCOPED_TRACE(command);
    auto reply = call(command, {{"text", kReply}});
    EXPECT_FALSE(reply.resolved);
    EXPECT_EQ(reply.value, "写入剪贴板失败");
  }
  settle();
  EXPECT_EQ(GetForegroundWindow(), decoy.hwnd()) << "no window was activated";
  EXPECT_EQ(chat->report().text, "");

  SetEvent(release_event);
  WaitForSingleObject(holder.hProcess, 5000);
  CloseHandle(holder.hThread);
  CloseHandle(holder.hProcess);
  CloseHandle(held_event);
  CloseHandle(release_event);
}

TEST_F(ChatPaste, NoChatWindowLeavesTheTextOnTheClipboard) {
  // The name begins with "qq" like the chat program qq.exe, so a match on the start of the name
  // alone would pick this window wrongly.
  FakeChat* music = start({.exe = L"qqmusic.exe", .title = L"音乐播放器", .cls = L"MusicPlayer"});
  decoy_in_front();
  auto reply = call("paste_to_wechat", {{"text", kReply}});
  EXPECT_FALSE(reply.resolved);
  EXPECT_EQ(reply.value, "未找到微信窗口");
  // The copy comes before the search for a window, so a failed search still leaves the text for
  // pasting by hand.
  EXPECT_EQ(chat_lab::clipboard_text(), kReply);
  settle();
  EXPECT_EQ(music->report().text, "");
  EXPECT_EQ(GetForegroundWindow(), decoy.hwnd());
}

TEST_F(ChatPaste, ChatWindowThatHandsTheForegroundAwayGetsNoKeys) {
  // The decoy gets the foreground back, so keys typed without a look at who is in front would land
  // in it.
  FakeChat* chat = start({.yield_to = decoy.hwnd()});
  decoy_in_front();
  auto reply = call("send_to_wechat", {{"text", kReply}});
  EXPECT_FALSE(reply.resolved);
  EXPECT_EQ(reply.value, kNotInFront);
  settle();
  EXPECT_EQ(chat->report().text, "");
  EXPECT_EQ(chat->report().enters, 0);
  EXPECT_EQ(decoy.text(), "") << "the keys went nowhere else either";
  EXPECT_EQ(chat_lab::clipboard_text(), kReply);
}

TEST_F(ChatPaste, FrozenChatWindowDoesNotFreezeTheCaller) {
  start({.hang = true});
  decoy_in_front();
  // On a thread of its own, so a call that never returns fails here instead of hanging.
  struct Outcome {
    std::atomic<bool> done{false};
    chat::DeliveryResult result;
  };
  // The detached thread may outlive the test when the wait below gives up, so both sides share the
  // outcome. `done` is set after `result`, so a reader that sees it true may read the result.
  auto outcome = std::make_shared<Outcome>();
  std::thread([outcome] {
    outcome->result = chat::paste_to_wechat(kReply);
    outcome->done = true;
  }).detach();
  ASSERT_TRUE(chat_lab::wait_until([&] { return outcome->done.load(); }, std::chrono::seconds(5)))
      << "the paste waited for the frozen window";
  EXPECT_FALSE(outcome->result.ok);
  EXPECT_EQ(outcome->result.text, kNotInFront);
  EXPECT_EQ(decoy.text(), "");
}

TEST_F(ChatPaste, ChatExecutableWinsOverLargerOtherWindow) {
  // Music covers 1000 x 700 = 700000 pixels, the chat 400 x 300 = 120000; a choice by size alone
  // would take the music player.
  FakeChat* music = start({.exe = L"qqmusic.exe", .title = L"Music", .cls = L"Player", .w = 1000, .h = 700});
  FakeChat* qq = start({.exe = L"qq.exe", .title = L"Chat", .cls = L"ChatWnd", .x = 300, .y = 300, .w = 400, .h = 300});
  decoy_in_front();
  ASSERT_TRUE(call("paste_to_wechat", {{"text", kReply}}).resolved);
  EXPECT_EQ(qq->wait_for([](const Report& r) { return !r.text.empty(); }).text, kReply);
  EXPECT_EQ(music->report().text, "");
}

TEST_F(ChatPaste, DockedWindowFirstUnlessMinimised) {
  FakeChat* main = start({});
  FakeChat* docked = start({.title = L"聊天", .x = 300, .y = 300, .w = 400, .h = 300});
  chat::LAST_DOCKED_CHAT_HWND = docked->hwnd;
  decoy_in_front();
  ASSERT_TRUE(call("paste_to_wechat", {{"text", "一"}}).resolved);
  EXPECT_EQ(docked->wait_for([](const Report& r) { return !r.text.empty(); }).text, "一");

  ShowWindow(docked->hwnd, SW_MINIMIZE);
  ASSERT_TRUE(chat_lab::wait_until([&] { return IsIconic(docked->hwnd) != FALSE; }));
  decoy_in_front();
  // A different text from the first paste, so each report tells which of the two pastes reached
  // that window.
  ASSERT_TRUE(call("paste_to_wechat", {{"text", "二"}}).resolved);
  EXPECT_EQ(main->wait_for([](const Report& r) { return !r.text.empty(); }).text, "二");
  EXPECT_TRUE(IsIconic(docked->hwnd)) << "a minimised docked window is left alone";
  EXPECT_EQ(docked->report().text, "一");
}

TEST_F(ChatPaste, HiddenAndMaximisedWindowsAreRestoredFirst) {
  for (const wchar_t* state : {L"hidden", L"maximized"}) {
    SCOPED_TRACE(chat_lab::utf8(state));
    FakeChat* chat = start({.state = state});
    const bool hidden = std::wstring(state) == L"hidden";
    // One flag covers both states: hidden must be neither visible nor zoomed, maximized must be
    // both.
    ASSERT_EQ(IsWindowVisible(chat->hwnd) != FALSE, !hidden);
    ASSERT_EQ(IsZoomed(chat->hwnd) != FALSE, !hidden);
    decoy_in_front();
    ASSERT_TRUE(call("paste_to_wechat", {{"text", kReply}}).resolved);
    EXPECT_EQ(chat->wait_for([](const Report& r) { return !r.text.empty(); }).text, kReply);
    EXPECT_TRUE(IsWindowVisible(chat->hwnd));
    EXPECT_FALSE(IsZoomed(chat->hwnd));
    // Ended here so the next pass cannot find this window instead of its own.
    chat->end();
  }
}

TEST_F(ChatPaste, TargetProcessIsCheckedAfreshNotFromTheCache) {
  // A process that reused a chat application's id: the cache still has the old name.
  FakeChat* other = start({.exe = L"qqmusic.exe", .title = L"Music", .cls = L"Player"});
  // The stale entry makes is_chat_process say yes while is_chat_process_now says no; without that
  // difference the test would prove nothing about which answer the paste relies on.
  chat::EXE_NAME_CACHE.remember(other->pid(), "wechat.exe");
  ASSERT_TRUE(chat::is_chat_process(other->pid())) << "the cache says chat";
  ASSERT_FALSE(chat::is_chat_process_now(other->pid()));
  // Named as docked, the window is the first candidate, so the refusal comes from the process
  // check and not from ranking.
  chat::LAST_DOCKED_CHAT_HWND = other->hwnd;
  decoy_in_front();
  auto reply = call("paste_to_wechat", {{"text", kReply}});
  EXPECT_FALSE(reply.resolved);
  EXPECT_EQ(reply.value, "未找到微信窗口");
  settle();
  EXPECT_EQ(other->report().text, "");
}

}  // namespace

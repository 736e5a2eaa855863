// The paste and send sequence: what happens in which order, with which pauses, and where it
// stops when the clipboard, the target, the foreground or the keystrokes fail.
#include <gtest/gtest.h>

#include "chat/chat_delivery.h"
#include "test_chat_desktop.h"

namespace {

using namespace chat_test;
using chat::KeyGroup;

// Window 1: the large WeChat window; 2: a small second WeChat window; 3: a browser in front;
// 4: a pop-up of WeChat's own process.
FakeDesktop chat_desktop() {
  FakeDesktop d;
  d.processes = {{10, "WeChat.exe"}, {20, "chrome.exe"}};
  // The list is topmost first. The browser leads it and is in front, so the target has to come
  // from the search, which prefers window 1 for its larger area. Window 4 has no title and is too
  // small to be a target; it serves as another window of the chat process that may come to the
  // front.
  d.windows = {window(3, 20, "Docs", "Chrome_WidgetWin_1"), window(1, 10, "微信", "WeChatMainWndForPC", {0, 0, 1000, 800}),
               window(2, 10, "聊天", "ChatWnd", {0, 0, 400, 300}), window(4, 10, "", "PopupWnd", {0, 0, 100, 100})};
  d.foreground = 3;
  return d;
}

// `head`, then `polls` looks again at the foreground, then `tail`.
std::vector<std::string> with_polls(std::vector<std::string> head, int polls, std::vector<std::string> tail = {}) {
  // Built from the constant, so the expected steps follow a change of the polling pause.
  for (int i = 0; i < polls; ++i) head.push_back("sleep " + std::to_string(chat::kFrontPoll.count()));
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The defaults describe a plain paste that succeeds, and a row names just what differs. Designated
// initialisers must keep the order of declaration, so a new field has to be placed with the
// existing rows in mind.
struct Case {
  const char* name;
  std::string text = "您好";
  bool send = false;
  // 0 means that no window is docked.
  WindowId docked = 0;
  // Alters the fresh desktop before delivery starts. A plain function pointer is enough because
  // the rows' lambdas capture nothing.
  void (*change)(FakeDesktop&) = nullptr;
  bool clipboard_ok = true;
  WindowId comes_to_front = 0;  // 0: the window that was activated
  int late_polls = 0;           // the activated window comes to the front after this many polls
  bool paste_keys_ok = true;
  bool enter_keys_ok = true;
  bool ok = true;
  std::string_view result;
  // The complete expected log, pauses included, in order. A step that must not happen is tested by
  // its absence here.
  std::vector<std::string> steps;
};

// The rows follow the sequence from clipboard to Enter. A failure ends the log at the step that
// failed, and the result text tells how far delivery came. After the first 120 ms pause the
// foreground is looked at once, and polling starts if the target is not there yet.
TEST(ChatDelivery, Sequences) {
  const Case cases[] = {
      {.name = "paste",
       .result = chat::kPasted,
       .steps = {"clipboard 您好", "activate 1", "sleep 120", "keys paste"}},
      {.name = "send presses Enter 50 ms after the paste",
       .send = true,
       .result = chat::kSent,
       .steps = {"clipboard 您好", "activate 1", "sleep 120", "keys paste", "sleep 50", "keys send"}},
      {.name = "an empty text still sends what the input box holds",
       .text = "",
       .send = true,
       .result = chat::kSent,
       .steps = {"clipboard ", "activate 1", "sleep 120", "keys paste", "sleep 50", "keys send"}},
      {.name = "busy clipboard: no window is touched",
       .send = true,
       .clipboard_ok = false,
       .ok = false,
       .result = chat::kClipboardFailed,
       .steps = {"clipboard 您好"}},
      {.name = "no chat window: the clipboard keeps the text",
       .change = [](FakeDesktop& d) { d.close(1); d.close(2); d.close(4); },
       .ok = false,
       .result = chat::kNoChatWindow,
       .steps = {"clipboard 您好"}},
      {.name = "the docked window comes first",
       .docked = 2,
       .result = chat::kPasted,
       .steps = {"clipboard 您好", "activate 2", "sleep 120", "keys paste"}},
      {.name = "a docked window minimised since: the search decides",
       .docked = 2,
       .change = [](FakeDesktop& d) { *d.find(2) = minimised(*d.find(2)); },
       .result = chat::kPasted,
       .steps = {"clipboard 您好", "activate 1", "sleep 120", "keys paste"}},
      {.name = "a docked window whose process is no chat process any more",
       .docked = 5,
       .change = [](FakeDesktop& d) {
         // The docked window exists and is large enough, but it belongs to notepad.exe. Its
         // process alone disqualifies it, and the search settles on window 1.
         d.processes.push_back({50, "notepad.exe"});
         d.windows.push_back(window(5, 50, "Notes", "Edit", {0, 0, 800, 600}));
       },
       .result = chat::kPasted,
       .steps = {"clipboard 您好", "activate 1", "sleep 120", "keys paste"}},
      {.name = "the target refused the foreground: no keys",
       .send = true,
       .comes_to_front = 3,
       .ok = false,
       .result = chat::kNotInFront,
       .steps = with_polls({"clipboard 您好", "activate 1", "sleep 120"}, chat::kFrontPolls)},
      {.name = "nothing in front: no keys",
       .comes_to_front = 99,
       .ok = false,
       .result = chat::kNotInFront,
       .steps = with_polls({"clipboard 您好", "activate 1", "sleep 120"}, chat::kFrontPolls)},
      {.name = "a target that comes to the front late gets the keys once it is there",
       .send = true,
       .late_polls = 5,
       .result = chat::kSent,
       .steps = with_polls({"clipboard 您好", "activate 1", "sleep 120"}, 5, {"keys paste", "sleep 50", "keys send"})},
      {.name = "a target in front only after the last look gets no keys",
       .send = true,
       .late_polls = chat::kFrontPolls + 1,
       .ok = false,
       .result = chat::kNotInFront,
       .steps = with_polls({"clipboard 您好", "activate 1", "sleep 120"}, chat::kFrontPolls)},
      {.name = "another window of the chat process in front is fine",
       .comes_to_front = 4,
       .result = chat::kPasted,
       .steps = {"clipboard 您好", "activate 1", "sleep 120", "keys paste"}},
      {.name = "Ctrl+V not wholly injected: no Enter",
       .send = true,
       .paste_keys_ok = false,
       .ok = false,
       .result = chat::kNotInFront,
       .steps = {"clipboard 您好", "activate 1", "sleep 120", "keys paste"}},
      {.name = "Enter not wholly injected: the text stands in the box unsent",
       .send = true,
       .enter_keys_ok = false,
       .ok = false,
       .result = chat::kPastedNotSent,
       .steps = {"clipboard 您好", "activate 1", "sleep 120", "keys paste", "sleep 50", "keys send"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for every row, since the row's change and the activation both alter it.
    FakeDesktop d = chat_desktop();
    if (c.change) c.change(d);
    std::vector<std::string> steps;
    chat::DeliveryOps ops;
    // Logged before the outcome is returned, so a failed attempt appears in the steps too.
    ops.set_clipboard = [&](std::string_view t) {
      steps.push_back("clipboard " + std::string(t));
      return c.clipboard_ok;
    };
    // Shared by the activation and the clock below: the activation notes which window was asked
    // for, and the clock brings it to the front after the wanted number of polls.
    WindowId activated = 0;
    int polls = 0;
    ops.activate = [&](WindowId w) {
      steps.push_back("activate " + std::to_string(w));
      activated = w;
      // With late_polls set, activation leaves the browser in front. Otherwise 0 puts the
      // activated window in front, 99 leaves no window there, and another value names the window
      // that took the foreground instead.
      if (c.late_polls == 0) d.foreground = c.comes_to_front ? (c.comes_to_front == 99 ? 0 : c.comes_to_front) : w;
    };
    ops.inject = [&](KeyGroup g) {
      steps.push_back(g == KeyGroup::Paste ? "keys paste" : "keys send");
      return g == KeyGroup::Paste ? c.paste_keys_ok : c.enter_keys_ok;
    };
    // No real time passes; a pause is written to the log. Pauses of the polling length alone are
    // counted, so the 120 ms wait does not count as a poll. With late_polls 5 the target arrives
    // during the fifth poll and the next look finds it. With kFrontPolls + 1 delivery gives up one
    // poll before that would happen.
    vel::Clock clock{[&](vel::Millis ms) {
                       steps.push_back("sleep " + std::to_string(ms.count()));
                       if (ms == chat::kFrontPoll && ++polls == c.late_polls) d.foreground = activated;
                     },
                         [] { return std::chrono::steady_clock::time_point{}; }};
    // Empty for every row, so no window remembered from an earlier row can influence the choice of
    // target.
    chat::ChatMemory memory;
    auto result = chat::deliver_text(c.text, c.send, c.docked, d.view(), memory, ops, clock);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.text, c.result);
    EXPECT_EQ(steps, c.steps);
  }
}

}  // namespace

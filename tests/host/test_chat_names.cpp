// Recognising chat executables by name, and tray helper windows by class and title.
#include <gtest/gtest.h>

#include "chat/chat_names.h"

namespace {

TEST(ChatNames, ChatExecutables) {
  struct Case {
    const char* name;
    bool chat;
  };
  const Case cases[] = {
      {"WeChat.exe", true},
      {"WeChatAppEx.exe", true},  // long tokens match anywhere
      {"Weixin.exe", true},
      {"qq.exe", true},
      {"QQ.exe", true},
      {"tim.exe", true},
      {"yy_2.exe", true},         // '_' is not a letter or digit
      {"my qq.exe", true},
      {"\xE4\xB8\xAD" "qq.exe", true},  // a non-ASCII neighbour is no letter
      {"\xE2\x84\xAA" "uaishou.exe", true},  // KELVIN SIGN lowercases to k
      {"DingTalk.exe", true},
      {"qqmusic.exe", false},     // short tokens need word boundaries
      {"timer.exe", false},
      {"notqq.exe", false},
      {"qq2.exe", false},
      {"optimus.exe", false},
      {"explorer.exe", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chat::is_chat_exe_name(c.name), c.chat);
  }
}

TEST(ChatNames, TrayHelperWindows) {
  struct Case {
    const char* cls;
    const char* title;
    bool helper;
  };
  const Case cases[] = {
      {"WXTrayIconMessageWindow", "", true},
      {"Chrome_WidgetWin_1", "QQ TrayIcon", true},
      {"Chrome_WidgetWin_1", "tRaYiCoN", true},
      {"QQ_StatusTrayWindow", "", true},
      {"Notify_Window", "", true},
      {"WeChatMainWndForPC", "微信", false},
      {"TXGuiFoundation", "QQ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " / " + c.title);
    EXPECT_EQ(chat::is_tray_helper_window(c.cls, c.title), c.helper);
  }
}

TEST(ChatNames, ExeNameIsTheLowercasedLastPathPart) {
  EXPECT_EQ(chat::exe_name_of_path("C:\\Program Files\\Tencent\\WeChat\\WeChat.exe"), "wechat.exe");
  EXPECT_EQ(chat::exe_name_of_path("QQ.exe"), "qq.exe");
}

}  // namespace

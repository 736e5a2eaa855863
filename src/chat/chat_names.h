// Which executables, titles and class names belong to chat applications, and which windows are
// their tray and notification helpers.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace chat {

// Lowercase; the three shorter than 4 characters only match as a whole word of an exe name.
inline constexpr std::array<std::string_view, 23> CHAT_PROCESS_TOKENS = {
    "wechat", "weixin",  "wechatwin", "lark",     "feishu",       "wxwork",   "wework", "wecom",
    "dingtalk", "tim",   "qianniu",   "aliworkbench", "jingdong", "jingmai",  "pinduoduo", "yy",
    "qq",     "wangwang", "aliww",    "douyin",   "feige",        "doudian",  "kuaishou",
};

// Compared case-sensitively against window titles.
inline constexpr std::array<std::string_view, 29> CHAT_TITLE_TOKENS = {
    "微信",   "WeChat",   "Weixin", "飞书",         "Lark",  "Feishu",   "企业微信", "WeCom",
    "WXWork", "钉钉",     "DingTalk", "TIM",        "千牛",  "AliWorkbench", "京东", "JingDong",
    "京麦",   "JingMai",  "拼多多", "Pinduoduo",    "YY",    "QQ",       "旺旺",    "WangWang",
    "抖音",   "Douyin",   "抖店",   "飞鸽",         "快手",
};

// Lowercase; a class name or title containing one marks a tray or notification helper window.
inline constexpr std::array<std::string_view, 7> TRAY_HELPER_MARKERS = {
    "wxtrayicon", "trayicon", "traymessage", "messagewindow", "notify_window", "statusstray",
    "statustraywindow",
};

// Lowercases UTF-8 text for matching against the lowercase ASCII tokens above. ASCII letters are
// lowered, and so are the two non-ASCII capitals whose lowercase contains ASCII (KELVIN SIGN to
// "k", capital I with dot to "i" and a combining dot); every other character lowers to
// non-ASCII and can neither match a token nor count as a letter beside one, so it is kept.
std::string lower_for_matching(std::string_view text);

bool is_chat_exe_name(std::string_view exe_name);
bool is_tray_helper_window(std::string_view class_name, std::string_view title);
// Any of CHAT_TITLE_TOKENS, case-sensitive.
bool has_chat_title(std::string_view title);
// Any of CHAT_PROCESS_TOKENS as a plain substring of the lowercased class name, short ones too.
bool has_chat_class(std::string_view class_name);
// A Qt top-level window class: lowercased, starts with "qt" and contains "qwindowicon".
bool is_qt_main_window_class(std::string_view class_name);
// The file name after the last backslash of a UTF-8 image path, lowercased for matching.
std::string exe_name_of_path(std::string_view path);

}  // namespace chat

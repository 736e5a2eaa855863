// Keystrokes into the system input stream: Ctrl+V and Enter as single SendInput calls.
#include <windows.h>

#include <vector>

#include "chat/delivery.h"

namespace chat {

namespace {

INPUT key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

}  // namespace

bool inject_keys(KeyGroup group) {
  std::vector<INPUT> records;
  if (group == KeyGroup::Paste) {
    records = {key(VK_CONTROL, false), key('V', false), key('V', true), key(VK_CONTROL, true)};
  } else {
    records = {key(VK_RETURN, false), key(VK_RETURN, true)};
  }
  const UINT sent = SendInput(static_cast<UINT>(records.size()), records.data(), sizeof(INPUT));
  return sent == records.size();
}

}  // namespace chat

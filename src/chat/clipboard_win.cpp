// Writing Unicode text to the clipboard.
#include <windows.h>

#include <cstring>

#include "chat/delivery.h"
#include "common/text.h"

namespace chat {

namespace {

bool put_unicode_text(std::string_view text) {
  std::u16string units = vel::utf8_to_utf16(text);
  units.push_back(u'\0');
  const size_t bytes = units.size() * sizeof(char16_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return false;
  void* data = GlobalLock(block);
  if (!data) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(data, units.data(), bytes);
  GlobalUnlock(block);
  // Once accepted the block belongs to the system; a refused one is still ours to free.
  if (!SetClipboardData(CF_UNICODETEXT, block)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

}  // namespace

bool clipboard_set_text(std::string_view text) {
  if (!OpenClipboard(nullptr)) return false;
  const bool ok = EmptyClipboard() && put_unicode_text(text);
  CloseClipboard();
  return ok;
}

}  // namespace chat

// The export's write, the import's read and the national code page over the system's calls.
#include "library/script_files_win.h"

#include <windows.h>

#include <filesystem>

#include "common/file.h"
#include "common/text_win.h"

namespace library {

namespace {

// Reads and writes script files by UTF-8 path and converts national text to UTF-8 through UTF-16.
// Both file functions widen the path with file_path first. national_to_utf8 asks
// national_code_page for the page and gives up on the first failed step.
constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;

std::filesystem::path file_path(const std::string& path) { return std::filesystem::path(vel::wide(path)); }

}  // namespace

ImportFile read_script_file(const std::string& path) {
  vel::FileRead read = vel::read_whole_file(file_path(path), kImportFileLimit);
  return {std::move(read.bytes), read.too_large};
}

std::optional<std::string> write_script_file(const std::string& path, std::string_view bytes) {
  const uint32_t code = vel::write_flushed(file_path(path), bytes);
  if (code == ERROR_SUCCESS) return std::nullopt;
  return vel::win_error_text(code) + " (" + std::to_string(code) + ")";
}

// The static is set once, on the first call, so later calls give the same page without asking the
// system again.
uint32_t national_code_page() {
  // Wine 8 knows no GB18030 and converts GBK only; four-byte sequences are then refused.
  static const UINT page = IsValidCodePage(kGb18030) ? kGb18030 : kGbk;
  return page;
}

std::optional<std::string> national_to_utf8(std::string_view bytes) {
  // MultiByteToWideChar fails on a length of 0, which would make an empty file look undecodable.
  if (bytes.empty()) return std::string();
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  const UINT page = national_code_page();
  const int length = static_cast<int>(bytes.size());
  // With no buffer the call just measures. MB_ERR_INVALID_CHARS makes invalid bytes fail instead
  // of being replaced.
  const int units = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring text(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, text.data(), units) != units)
    return std::nullopt;
  return vel::narrow(text);
}

}  // namespace library

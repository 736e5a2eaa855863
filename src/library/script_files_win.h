// The files of the export and the import on the system: reading the chosen file, writing the
// export with the system's reason when it fails, and the national code page's conversion.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/script_import.h"

namespace library {

// The bytes of an import file (UTF-8 path): none when it cannot be read for any reason, and
// refused unread when it is larger than kImportFileLimit.
ImportFile read_script_file(const std::string& path);
// Creates or replaces the file with the bytes in one write; none, or the system's message for
// the error followed by its code in parentheses. A partly written file stays.
std::optional<std::string> write_script_file(const std::string& path, std::string_view bytes);

// The code page national text is read in: GB18030 (54936) where the system has it, else GBK (936).
uint32_t national_code_page();
// The bytes in that code page as UTF-8; none when any byte sequence is invalid there.
std::optional<std::string> national_to_utf8(std::string_view bytes);

}  // namespace library

// Reading a page command's named arguments by their kinds; the first unreadable one stops the rest.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

class ArgReader {
 public:
  ArgReader(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}
  // The reader keeps a reference: the argument object must outlive it.
  ArgReader(std::string_view command, const nlohmann::json&& args) = delete;

  // Required JSON string; the empty string is accepted.
  std::string string(std::string_view key);
  // The same string read in place, for a text that may be large (a data document to save), which
  // a copy would only double: the view lives as long as the argument object.
  std::string_view string_in_place(std::string_view key);
  // Required JSON true or false.
  bool boolean(std::string_view key);
  // Missing or null gives none; a string gives its text; anything else fails.
  std::optional<std::string> optional_string(std::string_view key);
  // Missing or null gives none; an integer in the signed 32-bit range gives it; fractions,
  // exponents, out-of-range numbers and other types fail.
  std::optional<int32_t> optional_i32(std::string_view key);

  bool ok() const { return !failed_; }
  // The rejection text for the first argument that could not be read.
  const std::string& error() const { return error_; }

 private:
  const nlohmann::json* member(std::string_view key) const;
  void fail(std::string_view key, std::string_view why);

  std::string command_;
  const nlohmann::json& args_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace shell

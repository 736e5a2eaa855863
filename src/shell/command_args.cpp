// Argument kinds of page commands over the JSON argument object.
#include "shell/command_args.h"

#include <fmt/format.h>

namespace shell {

// Reads named values out of one JSON object with a sticky failure: the first value that cannot be
// read stores its message, and later reads return an empty result without looking. A caller can
// therefore read its arguments in a row and test ok() once at the end. The readers look the key up
// through member, check the JSON type and report a mismatch through fail. Arguments that are not
// an object behave like an object without the key.
const nlohmann::json* ArgReader::member(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

// Overwrites without checking; the first message survives because the readers return early once
// failed_ is set.
void ArgReader::fail(std::string_view key, std::string_view why) {
  failed_ = true;
  error_ = fmt::format("命令 {} 的参数 {} 无效：{}", command_, key, why);
}

std::string ArgReader::string(std::string_view key) { return std::string(string_in_place(key)); }

std::string_view ArgReader::string_in_place(std::string_view key) {
  if (failed_) return {};
  const auto* v = member(key);
  if (!v) { fail(key, "缺少该参数"); return {}; }
  if (!v->is_string()) { fail(key, "应为字符串"); return {}; }
  return v->get_ref<const std::string&>();
}

bool ArgReader::boolean(std::string_view key) {
  if (failed_) return false;
  const auto* v = member(key);
  if (!v) { fail(key, "缺少该参数"); return false; }
  if (!v->is_boolean()) { fail(key, "应为 true 或 false"); return false; }
  return v->get<bool>();
}

std::optional<std::string> ArgReader::optional_string(std::string_view key) {
  if (failed_) return std::nullopt;
  const auto* v = member(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) { fail(key, "应为字符串或 null"); return std::nullopt; }
  return v->get<std::string>();
}

std::optional<int32_t> ArgReader::optional_i32(std::string_view key) {
  if (failed_) return std::nullopt;
  const auto* v = member(key);
  if (!v || v->is_null()) return std::nullopt;
  // The library's is_number_integer is also true for unsigned values, so those are sent to the
  // other branch.
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    const auto n = v->get<int64_t>();
    if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int32_t>(n);
  } else if (v->is_number_unsigned()) {
    // Compared before narrowing: 4294967297 would otherwise become 1.
    const auto n = v->get<uint64_t>();
    if (n <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int32_t>(n);
  }
  fail(key, "应为 32 位整数或 null");
  return std::nullopt;
}

}  // namespace shell

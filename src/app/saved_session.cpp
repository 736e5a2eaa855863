// Reads the token member of the session file; any flaw means no saved session.
#include "app/saved_session.h"

#include "common/json_text.h"
#include "common/text.h"

namespace app {

std::optional<std::string> saved_token_text(std::string_view bytes) {
  if (!vel::is_valid_utf8(bytes)) return std::nullopt;
  const std::optional<nlohmann::json> doc = vel::parse_json(bytes);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto it = doc->find("token");
  if (it == doc->end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (vel::trim_unicode(text).empty()) return std::nullopt;
  return text;
}

}  // namespace app

// Which window of the running instance a second launch raises, judged from its title.
#include "app/single_instance.h"

#include <string>

#include "common/text.h"
#include "config/identity.h"

namespace app {

bool is_instance_window(bool visible, std::u16string_view title) {
  if (!visible || title.empty()) return false;
  const std::string text = vel::utf16_to_utf8(title);
  return text.find(config::kFloatTitleMark) != std::string::npos || text.find(config::kShortName) != std::string::npos;
}

}  // namespace app

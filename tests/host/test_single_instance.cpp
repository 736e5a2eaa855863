// Which window a second launch raises: visible, with a marker in its title.
#include <gtest/gtest.h>

#include "app/single_instance.h"

namespace {

TEST(InstanceWindow, TitleMarkers) {
  struct Case { const char* name; bool visible; std::u16string title; bool match; };
  // The rows fix a case-sensitive substring search that also needs visibility: "Tessavineapp"
  // matches because the marker may sit anywhere in the title, while "Tessavin" lacks its last
  // letter. The hidden row repeats the first row's title, so only the visible flag can turn its
  // result to false.
  const Case cases[] = {
      {"panel", true, u"Dorvanel 话术助手", true},
      {"log-in window", true, u"Tessavine 登录", true},
      {"ball title", true, u"Tessavine", true},
      {"marker inside another program's title", true, u"notes about Tessavineapp - Editor", true},
      {"hidden panel", false, u"Dorvanel 话术助手", false},
      {"empty title", true, u"", false},
      {"other case", true, u"dorvanel", false},
      {"marker cut short", true, u"Tessavin", false},
      {"no marker", true, u"微信", false},
      {"unpaired surrogate before the marker", true, std::u16string(u"\xD800 Tessavine"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::is_instance_window(c.visible, c.title), c.match);
  }
}

}  // namespace

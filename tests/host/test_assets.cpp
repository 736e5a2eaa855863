// Embedded-asset look-up with its fallbacks, the site module's setting, and content types.
#include <gtest/gtest.h>

#include "config/assets.h"

namespace {

using config::Asset;

// Holds a root index page, so a path that matches nothing still ends at /index.html, and a nested
// one, so that "/docs" can resolve as a directory.
const Asset kWithIndex[] = {
    {"/float.html", "F"}, {"/login.html", "L"}, {"/app-icon.png", "\x89PNG\r\n\x1a\n"},
    {"/index.html", "I"}, {"/docs/index.html", "D"},
};
// Without an index page a path that matches nothing has nowhere to fall back to, and the look-up
// gives null.
const Asset kWithoutIndex[] = {{"/float.html", "F"}, {"/login.html", "L"}};

// Every path is looked up in both tables, which separates a real match from the index fallback.
// "/FLOAT.html" shows that names are matched by case: it misses "/float.html" and gets the index
// page, or null in the table without one.
TEST(AssetLookup, FallsBackInOrder) {
  struct Case { const char* path; const char* with_index; const char* without_index; };
  const Case cases[] = {
      {"/login", "/login.html", "/login.html"},
      {"/login.html", "/login.html", "/login.html"},
      {"login.html", "/login.html", "/login.html"},
      {"/", "/index.html", nullptr},
      {"", "/index.html", nullptr},
      {"/docs", "/docs/index.html", nullptr},
      {"/missing.png", "/index.html", nullptr},
      {"/FLOAT.html", "/index.html", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Asset* a = config::find_asset(kWithIndex, c.path);
    // Stops the test before a null result is dereferenced below.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->path, c.with_index);
    const Asset* b = config::find_asset(kWithoutIndex, c.path);
    if (c.without_index) {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->path, c.without_index);
    } else {
      EXPECT_EQ(b, nullptr);
    }
  }
}

TEST(AssetLookup, EmbedsWhatThePagesLoad) {
  for (const char* path : {"/float.html", "/login.html", "/shell-bridge.js", "/app-icon.png", "/ball-logo-02.png"}) {
    SCOPED_TRACE(path);
    const Asset* a = config::find_asset(config::embedded_assets(), path);
    ASSERT_NE(a, nullptr);
    // A result that is not null proves little, because a missing file can come back as the index
    // page. Comparing the path shows that the file itself is embedded.
    EXPECT_EQ(a->path, path);
    EXPECT_FALSE(a->body.empty());
  }
  // Dereferenced without a check of its own: the loop above would have ended the test had this
  // path given null.
  const Asset* icon = config::find_asset(config::embedded_assets(), "/app-icon.png");
  EXPECT_TRUE(icon->body.starts_with("\x89PNG"));
}

// The pages learn the product site from their site module, which the program serves with the
// build setting in place of the development site the file in ui/ holds.
TEST(AssetLookup, SiteModuleCarriesTheSiteSetting) {
  const Asset* site = config::find_asset(config::embedded_assets(), "/lib/site.js");
  ASSERT_NE(site, nullptr);
  // Rules out the index fallback before the body is searched.
  ASSERT_EQ(site->path, std::string_view("/lib/site.js"));
  // The macro is joined with the neighbouring literals at compile time, so it has to expand to a
  // string literal. A mismatch prints the served body.
  EXPECT_NE(site->body.find("export const DEFAULT_SITE = '" VEL_DEFAULT_SITE "';"), std::string_view::npos) << site->body;
}

// The empty body of "/LOGO.PNG" shows that the extension is enough and is compared without case.
// The "/noext" rows leave just the body to go by, and an unknown one becomes
// application/octet-stream.
TEST(AssetLookup, ContentTypes) {
  struct Case { const char* path; std::string_view body; const char* type; };
  const Case cases[] = {
      {"/float.html", "<!doctype html>", "text/html; charset=utf-8"},
      {"/shell-bridge.js", "x", "text/javascript; charset=utf-8"},
      {"/app-icon.png", "\x89PNG\r\n\x1a\n", "image/png"},
      {"/LOGO.PNG", "", "image/png"},
      {"/noext", "\x89PNG\r\n\x1a\n...", "image/png"},
      {"/noext", "<!doctype html>", "text/html; charset=utf-8"},
      {"/noext", "binary", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(config::content_type(c.path, c.body), c.type);
  }
}

}  // namespace

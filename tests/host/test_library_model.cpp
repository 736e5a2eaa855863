// The native panel's library model: which rows the filters and the search show, the group-key
// repair of a wholesale replacement, the list edits and the move, and the full lower-casing the
// search stands on, with the stretches of a case table it copies unchanged.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/case_map.h"
#include "common/text.h"
#include "library/lower_case.h"
#include "library/panel_model.h"

namespace {

using library::PanelModel;
using library::ReplyTemplate;
using library::SubCategory;
using std::nullopt;
using std::string;
using std::vector;

vector<string> ids_of(const PanelModel& m) {
  vector<string> out;
  for (const ReplyTemplate& t : m.templates) out.push_back(t.id);
  return out;
}

vector<string> visible_ids(const PanelModel& m) {
  vector<string> out;
  for (size_t i : m.visible) out.push_back(m.templates.at(i).id);
  return out;
}

ReplyTemplate script(string id, string title, string content, string sub_cat, bool fav = false) {
  return {std::move(id), nullopt, std::move(title), std::move(content), std::move(sub_cat), fav};
}

// Two categories in the work group, one private one named "Refund", and scripts in each, one
// without a category, one whose category is gone, and one whose id alone says hello.
PanelModel small_library() {
  PanelModel m;
  library::set_panel_model(
      m,
      {script("s0", "Greeting", "Please say HELLO to the customer.", "c_w1"),
       script("s1", "物流", "已发货，请注意查收", "c_w2", true),
       script("s2", "私事", "hello there", "c_p1", true),
       script("s3", "孤儿", "no category", ""),
       script("s4", "悬空", "dangling", "c_gone", true),
       script("hello_id", "x", "y", "c_w1"),
       script("s6", "İSTANBUL", "ΟΔΟΣ", "c_p1")},
      {{"c_w1", "group_work", "售前", 1}, {"c_w2", "group_work", "物流", 2}, {"c_p1", "group_personal", "Refund", 3}},
      library::default_nav_groups());
  return m;
}

TEST(PanelModel, DefaultGroupsAndInitialState) {
  const auto groups = library::default_nav_groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (library::NavGroup{"group_work", "工作", "\U0001F4BC", "shared"}));
  EXPECT_EQ(groups[1], (library::NavGroup{"group_personal", "私人", "\U0001F464", "private"}));
  const PanelModel m;
  EXPECT_EQ(m.groups, groups);
  EXPECT_EQ(m.group_key, "all");
  EXPECT_EQ(m.selected, -1);
  EXPECT_TRUE(m.templates.empty() && m.sub_cats.empty() && m.visible.empty());
}

TEST(PanelModel, FilterByGroupCategoryAndSearch) {
  struct Case {
    const char* why;
    string group_key, sub_cat_filter, search;
    vector<string> shown;
  };
  const vector<string> everything = {"s0", "s1", "s2", "s3", "s4", "hello_id", "s6"};
  const Case cases[] = {
      {"all shows every script", "all", "", "", everything},
      {"all ignores the category filter", "all", "c_w2", "", everything},
      {"fav shows favourites of every group, filter ignored", "fav", "c_w1", "", {"s1", "s2", "s4"}},
      {"a group shows its categories' scripts", "group_work", "", "", {"s0", "s1", "hello_id"}},
      {"the category filter narrows a group", "group_work", "c_w2", "", {"s1"}},
      {"a filter of another group's category", "group_work", "c_p1", "", {}},
      {"a filter naming a gone category", "group_work", "c_gone", "", {}},
      {"a group without categories shows nothing", "group_none", "", "", {}},
      {"trimmed needle finds capitals in the content", "all", "", "  hello\u3000", {"s0", "s2"}},
      {"upper-case needle", "all", "", "HeLLo", {"s0", "s2"}},
      {"white space only filters nothing", "all", "", " \t\u3000\u00a0\u2028", everything},
      {"the id is not searched", "all", "", "hello_id", {}},
      {"the category name is not searched", "all", "", "refund", {}},
      {"search within a favourite view", "fav", "", "hello", {"s2"}},
      {"search within a group", "group_work", "", "hello", {"s0"}},
      {"a dangling category is seen under all", "all", "", "dangling", {"s4"}},
      {"and under no group", "group_work", "", "dangling", {}},
      {"title match", "all", "", "物流", {"s1"}},
      {"full lower-casing on both sides: dotted capital I", "all", "", "İstanbul", {"s6"}},
      {"final sigma on both sides", "all", "", "οδος", {"s6"}},
      {"a medial sigma is not a final one", "all", "", "οδοσ", {}},
      {"no match", "all", "", "zzz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PanelModel m = small_library();
    m.group_key = c.group_key;
    m.sub_cat_filter = c.sub_cat_filter;
    m.search_text = c.search;
    m.selected = 2;
    m.list_scroll = 120;
    library::refilter_templates(m);
    EXPECT_EQ(visible_ids(m), c.shown);
    EXPECT_EQ(m.selected, -1);
    EXPECT_EQ(m.list_scroll, 0);
    EXPECT_EQ(m.search_text, c.search);  // kept as typed
  }
}

TEST(PanelModel, ReplacementRepairsOnlyAGroupKeyThatNamesNoGroup) {
  struct Case {
    const char* why;
    string key, filter;
    vector<library::NavGroup> groups;
    string expect_key, expect_filter;
  };
  const auto defaults = library::default_nav_groups();
  const Case cases[] = {
      {"a known group keeps its filter", "group_work", "c_w2", defaults, "group_work", "c_w2"},
      {"a known group keeps a filter whose category is gone", "group_personal", "c_gone", defaults, "group_personal",
       "c_gone"},
      {"an unknown group becomes all without filter", "group_gone", "c_w1", defaults, "all", ""},
      {"no groups at all", "group_work", "c_w1", {}, "all", ""},
      {"fav stays with its filter", "fav", "c_w1", {}, "fav", "c_w1"},
      {"all stays with its filter", "all", "c_w1", {}, "all", "c_w1"},
      {"an empty key becomes all and keeps the filter", "", "c_w1", defaults, "all", "c_w1"},
      {"keys are compared exactly", "Group_Work", "c_w1", defaults, "all", ""},
  };
  const PanelModel source = small_library();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PanelModel m;
    m.group_key = c.key;
    m.sub_cat_filter = c.filter;
    m.search_text = "物流";
    m.selected = 4;
    m.list_scroll = 30;
    library::set_panel_model(m, source.templates, source.sub_cats, c.groups);
    EXPECT_EQ(m.group_key, c.expect_key);
    EXPECT_EQ(m.sub_cat_filter, c.expect_filter);
    EXPECT_EQ(m.groups, c.groups);
    EXPECT_EQ(m.templates, source.templates);
    EXPECT_EQ(m.sub_cats, source.sub_cats);
    EXPECT_EQ(m.search_text, "物流");
    EXPECT_EQ(m.selected, -1);
    EXPECT_EQ(m.list_scroll, 0);
  }
  // The refilter ran over the new lists and the kept search.
  PanelModel m;
  library::set_panel_model(m, source.templates, source.sub_cats, {});
  m.search_text = "hello";
  library::set_panel_model(m, source.templates, source.sub_cats, {});
  EXPECT_EQ(visible_ids(m), (vector<string>{"s0", "s2"}));
}

TEST(PanelModel, LookUps) {
  PanelModel m = small_library();
  m.group_key = "group_work";
  library::refilter_templates(m);  // rows: s0, s1, hello_id

  EXPECT_EQ(library::template_at_visible(m, 1)->id, "s1");
  EXPECT_EQ(library::template_text_at_visible(m, 2), (std::pair<string, string>{"x", "y"}));
  EXPECT_EQ(library::template_at_visible(m, 3), nullopt);  // equal to the row count
  EXPECT_EQ(library::template_text_at_visible(m, 3), nullopt);
  EXPECT_EQ(library::template_at_visible(m, static_cast<size_t>(-1)), nullopt);
  // A row whose index points past the scripts (a list changed without refiltering) shows nothing.
  m.templates.resize(2);
  EXPECT_EQ(library::template_at_visible(m, 2), nullopt);
  EXPECT_EQ(library::template_at_visible(m, 1)->id, "s1");

  m = small_library();
  EXPECT_EQ(library::sub_category_ids_of_group(m, "group_work"), (vector<string>{"c_w1", "c_w2"}));
  EXPECT_TRUE(library::sub_category_ids_of_group(m, "group_none").empty());
  size_t pos = 0;
  vector<string> walked;
  while (auto c = library::next_sub_category_of_group(m, pos, "group_work")) walked.push_back(c->id);
  EXPECT_EQ(walked, (vector<string>{"c_w1", "c_w2"}));
  EXPECT_EQ(pos, m.sub_cats.size());
  EXPECT_EQ(library::next_sub_category_of_group(m, pos, "group_work"), nullopt);
  EXPECT_EQ(library::first_sub_category_of_group(m, "group_personal")->name, "Refund");
  EXPECT_EQ(library::first_sub_category_of_group(m, "group_none"), nullopt);

  m.sub_cats.push_back({"c_w1", "group_personal", "second with that id", nullopt});
  EXPECT_EQ(library::group_of_sub_category(m, "c_w1"), "group_work");  // the first match
  EXPECT_EQ(library::group_of_sub_category(m, "c_none"), "");
}

TEST(PanelModel, InsertsAndRemovals) {
  PanelModel m;
  library::insert_template_at(m, 0, script("b", "", "", ""));
  library::insert_template_at(m, 0, script("a", "", "", ""));
  library::insert_template_at(m, 2, script("d", "", "", "cat"));  // the length appends
  library::insert_template_at(m, 2, script("c", "", "", "cat"));
  library::insert_template_at(m, 99, script("e", "", "", ""));
  EXPECT_EQ(ids_of(m), (vector<string>{"a", "b", "c", "d", "e"}));

  library::remove_templates_of_category(m, "cat");
  EXPECT_EQ(ids_of(m), (vector<string>{"a", "b", "e"}));
  library::remove_template(m, "nothing");
  EXPECT_EQ(ids_of(m), (vector<string>{"a", "b", "e"}));

  m.sub_cats = {{"x", "g", "1", nullopt}, {"y", "g", "2", nullopt}, {"x", "g", "3", nullopt}};
  library::remove_sub_category(m, "x");
  ASSERT_EQ(m.sub_cats.size(), 1u);
  EXPECT_EQ(m.sub_cats[0].name, "2");
}

TEST(PanelModel, MoveByOnePlaceInTheWholeList) {
  struct Case {
    const char* why;
    string group_key;
    size_t row;
    int delta;
    bool moved;
    vector<string> after;
  };
  const Case cases[] = {
      {"first script up stays", "all", 0, -1, true, {"a", "b", "c", "d"}},
      {"last script down stays", "all", 3, +1, true, {"a", "b", "c", "d"}},
      {"up one place", "all", 2, -1, true, {"a", "c", "b", "d"}},
      {"down one place", "all", 1, +1, true, {"a", "c", "b", "d"}},
      {"a long way is clamped to the end", "all", 0, +9, true, {"b", "c", "d", "a"}},
      {"no such row", "all", 4, -1, false, {"a", "b", "c", "d"}},
      // Rows a and c of the work group: c moves past b, which is not shown.
      {"one place in the whole list under a filter", "group_work", 1, -1, true, {"a", "c", "b", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PanelModel m;
    library::set_panel_model(m,
                             {script("a", "", "", "w"), script("b", "", "", "p"), script("c", "", "", "w"),
                              script("d", "", "", "p")},
                             {{"w", "group_work", "", nullopt}, {"p", "group_personal", "", nullopt}},
                             library::default_nav_groups());
    m.group_key = c.group_key;
    library::refilter_templates(m);
    m.selected = static_cast<int32_t>(c.row);
    EXPECT_EQ(library::move_template(m, c.row, c.delta), c.moved);
    EXPECT_EQ(ids_of(m), c.after);
    // A move refilters, so the selection is gone; a refused one leaves everything alone.
    EXPECT_EQ(m.selected, c.moved ? -1 : static_cast<int32_t>(c.row));
  }
}

TEST(PanelModel, DuplicateIds) {
  PanelModel m;
  library::set_panel_model(m, {script("x", "first", "", ""), script("y", "", "", ""), script("x", "second", "", "")},
                           {}, library::default_nav_groups());
  // A favourite toggle from the second copy's row flips the first copy, from the row's mark.
  ASSERT_TRUE(library::toggle_favourite(m, 2));
  EXPECT_TRUE(m.templates[0].fav);
  EXPECT_FALSE(m.templates[2].fav);
  ASSERT_TRUE(library::toggle_favourite(m, 0));
  EXPECT_FALSE(m.templates[0].fav);
  EXPECT_FALSE(library::toggle_favourite(m, 3));

  // A move from the second copy's row moves the first copy.
  ASSERT_TRUE(library::move_template(m, 2, +1));
  EXPECT_EQ(m.templates[0].id, "y");
  EXPECT_EQ(m.templates[1].title, "first");
  EXPECT_EQ(m.templates[2].title, "second");

  library::remove_template(m, "x");
  EXPECT_EQ(ids_of(m), (vector<string>{"y"}));
}

TEST(LowerCase, FullMappingsAndFinalSigma) {
  const std::pair<string, string> cases[] = {
      {"HELLO World", "hello world"},
      {"İ", "i\u0307"},                  // one character to two
      {"ÀÉÎ", "àéî"},
      {"ẞ", "ß"},
      {"K", "k"},                        // Kelvin sign
      {"Ⅻ", "ⅻ"},
      {"ＡＢＣ", "ａｂｃ"},
      {"𐐀", "𐐨"},
      {"ǅ", "ǆ"},
      {"中文 123", "中文 123"},
      {"ΟΔΟΣ", "οδος"},                  // end of the text
      {"ΑΣ Β", "ας β"},                  // end of a word
      {"ΑΣ.", "ας."},
      {"ΑΣΒ", "ασβ"},                    // inside a word
      {"Σ", "σ"},                        // nothing cased before it
      {"1Σ", "1σ"},
      {"ΑΣ1", "ας1"},
      {"Α'Σ", "α'ς"},                    // a case-ignorable apostrophe is skipped before
      {"ΑΣ'Β", "ασ'β"},                  // and after
      {"Α\u0308Σ", "α\u0308ς"},          // a combining mark is skipped
      {"", ""},
      {string("A\xFF") + "B", string("a\xFF") + "b"},          // a stray byte is kept
      {string("\xCE\xA3\xFF") + "Σ", string("\xCF\x83\xFF") + "σ"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(library::lower_case(in), out) << in;
}

TEST(CaseTable, TheUnchangedStretchAroundACharacter) {
  // A to Z move by 32; U+0100, U+0102, U+0104 move by 1, stepping over U+0101 and U+0103;
  // U+0130 maps to two characters.
  const vel::CaseRun runs[] = {{0x41, 26, 1, 32}, {0x100, 3, 2, 1}};
  const vel::CaseMulti multi[] = {{0x130, {0x69, 0x307, 0}}};
  struct Case {
    char32_t c;
    std::optional<std::pair<char32_t, char32_t>> stretch;
  };
  const Case cases[] = {
      {0x00, {{0x00, 0x40}}},         {0x40, {{0x00, 0x40}}},   {0x41, nullopt},
      {0x5A, nullopt},                {0x5B, {{0x5B, 0xFF}}},   {0xFF, {{0x5B, 0xFF}}},
      {0x100, nullopt},               {0x101, {{0x101, 0x101}}}, {0x104, nullopt},
      {0x105, {{0x105, 0x12F}}},      {0x12F, {{0x105, 0x12F}}}, {0x130, nullopt},
      {0x131, {{0x131, 0x10FFFF}}},   {0x10FFFF, {{0x131, 0x10FFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    const auto got = vel::unchanged_stretch(c.c, runs, multi);
    ASSERT_EQ(got.has_value(), c.stretch.has_value());
    if (got) EXPECT_EQ(std::pair(got->first, got->last), *c.stretch);
  }
}

// The lower case of a text is that of its characters one by one, whatever stretch the
// characters before left behind: every character of the planes the table reaches and the last
// few, but the capital sigma, upwards and downwards.
TEST(LowerCase, ATextMapsAsItsCharactersDo) {
  vector<std::pair<string, string>> each;  // a character and its lower case alone
  const auto add = [&](char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x03A3) return;
    string one;
    vel::append_utf8(one, c);
    each.emplace_back(one, library::lower_case(one));
  };
  for (char32_t c = 0; c < 0x20000; ++c) add(c);
  for (char32_t c = 0x10FFF0; c <= 0x10FFFF; ++c) add(c);
  string up, up_expected, down, down_expected;
  for (const auto& [in, out] : each) {
    up += in;
    up_expected += out;
  }
  for (auto it = each.rbegin(); it != each.rend(); ++it) {
    down += it->first;
    down_expected += it->second;
  }
  EXPECT_TRUE(library::lower_case(up) == up_expected);
  EXPECT_TRUE(library::lower_case(down) == down_expected);
}

}  // namespace

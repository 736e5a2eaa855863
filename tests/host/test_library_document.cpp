// The native panel's data document: the exact text it writes, what it reads back from a file's
// bytes, and text that is broken or hostile.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "fixtures/fixtures.h"
#include "library/panel_document.h"
#include "library/panel_save_notice.h"

namespace {

using library::load_panel_data;
using library::panel_document_text;
using library::PanelData;
using library::ReplyTemplate;
using library::SubCategory;
using std::nullopt;
using std::string;

// The two ends of the id range. A double cannot hold 9223372036854775807 and would round it to
// 2^63, so an id that passed through floating point would not come back equal.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A document holding only the given script array text.
string with_templates(const string& array) { return R"({"templates":)" + array + "}"; }

TEST(PanelDocumentWriter, EmptyLibraryIsTheGoldenDocument) {
  const string text = panel_document_text({}, {});
  // The size counts bytes, not characters. It is checked apart from the text so that a difference
  // in length shows at once.
  EXPECT_EQ(text.size(), 282u);
  EXPECT_EQ(text, fixtures::empty_library_json());
}

// The web pages keep a copy of the library of their own and take the file only when it is
// newer: a save of the panel carries its time, so that the pages show its stars and order.
TEST(PanelDocumentWriter, ASaveCarriesItsTime) {
  // The time is the optional third argument. Without it the document says "updatedAt":0, as the
  // web library test further down shows.
  const string text = panel_document_text({}, {{"srv_1", 1, "T", "C", "", true}}, 1765432100123);
  // Checking the end of the text also fixes the key order, since updatedAt sorts after the other
  // top-level names.
  EXPECT_TRUE(text.ends_with(R"(,"tombstones":[],"trash":[],"updatedAt":1765432100123})")) << text;
  EXPECT_EQ(nlohmann::json::parse(text)["updatedAt"], 1765432100123);
}

TEST(PanelDocumentWriter, RecordsInKeyOrderWithNullForNoCloudId) {
  // The second category has no cloud id and must be written as null, not left out. The script
  // "srv_-1" below covers the opposite: -1 is an id like any other and must not be taken for
  // "none".
  const std::vector<SubCategory> cats = {{"cat_5", "group_personal", "我的", 5}, {"c", "", "", nullopt}};
  const std::vector<ReplyTemplate> scripts = {{"local_17", nullopt, "T", "C", "cat_5", true},
                                              {"srv_-1", -1, "", "", "", false}};
  const string text = panel_document_text(cats, scripts);
  // Keys are sorted by byte value, and the underscore comes before the lower-case letters, so
  // "_cloudId" leads each record.
  EXPECT_NE(text.find(R"("subCats":[{"_cloudId":5,"id":"cat_5","name":"我的","parentId":"group_personal"},)"
                      R"({"_cloudId":null,"id":"c","name":"","parentId":""}],)"),
            string::npos)
      << text;
  EXPECT_NE(text.find(R"("templates":[{"_cloudId":null,"content":"C","fav":true,"id":"local_17","subCat":"cat_5","title":"T"},)"
                      R"({"_cloudId":-1,"content":"","fav":false,"id":"srv_-1","subCat":"","title":""}],)"),
            string::npos)
      << text;
  // Reading the text back must restore both lists exactly, including the missing ids and the order
  // of the records.
  const PanelData back = load_panel_data(text);
  EXPECT_EQ(back.sub_cats, cats);
  EXPECT_EQ(back.templates, scripts);
  // The document holds exactly the arrays that the record writers give.
  const auto doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["subCats"], library::sub_categories_to_json(cats));
  EXPECT_EQ(doc["templates"], library::templates_to_json(scripts));
}

TEST(PanelDocumentWriter, EscapesOnlyWhatJsonNeeds) {
  struct Case {
    // "held" is the text in memory, "written" is the same text as it stands in the document,
    // quotes included.
    string held, written;
  };
  // Quotes, backslashes and control characters below 0x20 are escaped. Byte 0x7f, the slash,
  // Chinese text, emoji and U+2028 go out as they are, and surrounding spaces are kept.
  const Case cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {string("\x01\x1f", 2) + string(1, '\0'), R"("\u0001\u001f\u0000")"},
      {"\x7f/</", "\"\x7f/</\""},
      {"中文，全角　空格", "\"中文，全角　空格\""},
      {"\U0001F600 \u00e9 \u2028", "\"\U0001F600 \u00e9 \u2028\""},
      {"  untrimmed  ", "\"  untrimmed  \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // The same text goes into title and content, so one record checks both places.
    const std::vector<ReplyTemplate> scripts = {{"i", nullopt, c.held, c.held, "", false}};
    const string text = panel_document_text({}, scripts);
    // The character after the value marks where it ends: content is followed by a comma, while
    // title is the last key of the record and is followed by the closing brace.
    EXPECT_NE(text.find(R"("content":)" + c.written + ","), string::npos) << text;
    EXPECT_NE(text.find(R"("title":)" + c.written + "}"), string::npos) << text;
    EXPECT_EQ(load_panel_data(text).templates, scripts);
  }
}

TEST(PanelDocumentReader, CloudIdIsTakenOnlyFromSigned64BitIntegers) {
  struct Case {
    const char* json;
    std::optional<int64_t> id;
  };
  // Only a number written as an integer and within the signed range counts. 7.0 and 1e2 have whole
  // values but are floating-point numbers to the parser, and 9223372036854775808 is one past the
  // largest signed value. None of them is rounded or wrapped into an id.
  const Case cases[] = {
      {"0", 0},
      {"-1", -1},
      {"42", 42},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", nullopt},   // held by the library as unsigned
      {"18446744073709551615", nullopt},  // largest unsigned
      {"18446744073709551616", nullopt},  // 2^64: a float
      {"-9223372036854775809", nullopt},
      {"7.0", nullopt},
      {"1e2", nullopt},
      {"1E2", nullopt},
      {"-0.0", nullopt},
      {"\"12\"", nullopt},
      {"true", nullopt},
      {"false", nullopt},
      {"null", nullopt},
      {"[1]", nullopt},
      {"{\"v\":1}", nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // One record text is placed in both arrays, so scripts and categories are held to the same
    // rule for ids.
    const string body = string(R"({"_cloudId":)") + c.json + "}";
    const PanelData data = load_panel_data(R"({"templates":[)" + body + R"(],"subCats":[)" + body + "]}");
    // An unusable id costs the record only its id. The record itself must still be there, and the
    // lines below index it.
    ASSERT_EQ(data.templates.size(), 1u);
    ASSERT_EQ(data.sub_cats.size(), 1u);
    EXPECT_EQ(data.templates[0]._cloudId, c.id);
    EXPECT_EQ(data.sub_cats[0]._cloudId, c.id);
  }
}

TEST(PanelDocumentWriter, CloudIdsAreWrittenAsPlainIntegers) {
  for (int64_t id : {int64_t{-1}, int64_t{0}, kMax, kMin}) {
    // The four ids include 0 and -1, which a test for "no id" by value would mistake for missing.
    const string text = panel_document_text({}, {{"x", id, "", "", "", false}});
    // The comma after the number makes the match cover the whole id, so longer digits or a
    // fraction would not pass.
    EXPECT_NE(text.find(R"({"_cloudId":)" + std::to_string(id) + ","), string::npos) << text;
    EXPECT_EQ(load_panel_data(text).templates.at(0)._cloudId, id);
  }
}

TEST(PanelDocumentReader, MembersOfTheWrongTypeGiveTheirDefaults) {
  struct Case {
    const char* why;
    const char* element;
    ReplyTemplate expected;
  };
  // What a record without usable members becomes. The title is the one text with a visible
  // default; the others are empty, the cloud id is missing and the star is off.
  const ReplyTemplate blank{"", nullopt, "未命名", "", "", false};
  // A default replaces a member that is missing or of the wrong type, not one that is merely
  // empty: {"title":""} keeps its empty title, while {"title":5} becomes 未命名. Only a real boolean
  // true sets the star, so 1 and "true" do not.
  const Case cases[] = {
      {"empty object", "{}", blank},
      {"not an object: number", "42", blank},
      {"not an object: string", R"("srv_1")", blank},
      {"not an object: array", R"(["id","x"])", blank},
      {"not an object: null", "null", blank},
      {"all given", R"({"id":"a","_cloudId":3,"title":"t","content":"c","subCat":"s","fav":true})",
       {"a", 3, "t", "c", "s", true}},
      {"empty strings are kept", R"({"id":"","title":"","content":"","subCat":""})", {"", nullopt, "", "", "", false}},
      {"title of another type", R"({"title":5})", blank},
      {"title null", R"({"title":null})", blank},
      {"fav as text", R"({"fav":"true"})", blank},
      {"fav as number", R"({"fav":1})", blank},
      {"fav false", R"({"fav":false})", blank},
      {"ids of other types", R"({"id":7,"subCat":["x"],"content":{"a":1}})", blank},
      {"keys are case-sensitive", R"({"Title":"t","ID":"a","Fav":true})", blank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const PanelData data = load_panel_data(with_templates(string("[") + c.element + "]"));
    // An element that is not an object still yields one blank record, so the number of records
    // matches the number of array elements.
    ASSERT_EQ(data.templates.size(), 1u);
    EXPECT_EQ(data.templates[0], c.expected);
  }
}

TEST(PanelDocumentReader, CategoryDefaults) {
  struct Case {
    const char* element;
    SubCategory expected;
  };
  // A missing or wrongly typed parentId puts the category under group_work, but an empty string is
  // kept as given. Unlike a script's title, a missing name stays empty.
  const Case cases[] = {
      {"{}", {"", "group_work", "", nullopt}},
      {"3", {"", "group_work", "", nullopt}},
      {R"({"parentId":""})", {"", "", "", nullopt}},
      {R"({"parentId":null,"name":false})", {"", "group_work", "", nullopt}},
      {R"({"id":"cat_1","parentId":"group_personal","name":"私","_cloudId":1})", {"cat_1", "group_personal", "私", 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const PanelData data = load_panel_data(string(R"({"subCats":[)") + c.element + "]}");
    ASSERT_EQ(data.sub_cats.size(), 1u);
    EXPECT_EQ(data.sub_cats[0], c.expected);
  }
}

TEST(PanelDocumentReader, WholeDocumentRules) {
  const string one_each = R"({"templates":[{"id":"t"}],"subCats":[{"id":"c"}]})";
  struct Case {
    const char* why;
    // Held as a string with its own length, not as a C string, because one case ends in a NUL byte
    // that must reach the reader.
    string bytes;
    size_t templates, sub_cats;
  };
  // Two kinds of damage behave differently. Text that is not exactly one valid JSON value loses
  // everything, even when the fault comes after the good records, as with a trailing "x" or 1e999.
  // A valid document with one member of the wrong type loses only that list, so "subCats":"c"
  // still gives the script.
  const Case cases[] = {
      {"compact", one_each, 1, 1},
      {"white space around the value", " \t\r\n" + one_each + "\r\n\t ", 1, 1},
      {"empty file", "", 0, 0},
      {"byte-order mark", "\xEF\xBB\xBF" + one_each, 0, 0},
      {"text after the value", one_each + "x", 0, 0},
      {"a second value", one_each + "{}", 0, 0},
      {"form feed after the value", one_each + "\f", 0, 0},
      {"NUL after the value", one_each + string(1, '\0'), 0, 0},
      {"invalid UTF-8 in a string", R"({"templates":[{"title":")" + string("\xC3\x28") + R"("}]})", 0, 0},
      {"overlong UTF-8", R"({"templates":[{"title":")" + string("\xC0\xAF") + R"("}]})", 0, 0},
      {"encoded surrogate", R"({"templates":[{"title":")" + string("\xED\xA0\x80") + R"("}]})", 0, 0},
      {"Latin-1 bytes", "{\"templates\":[{\"title\":\"caf\xE9\"}]}", 0, 0},
      {"top-level array", R"([{"templates":[{"id":"t"}]}])", 0, 0},
      {"top-level string", R"("templates")", 0, 0},
      {"top-level null", "null", 0, 0},
      {"comments are not JSON", "/* x */" + one_each, 0, 0},
      {"trailing comma", R"({"templates":[{"id":"t"},]})", 0, 0},
      {"only groups", R"({"groups":[{"id":"group_work"}]})", 0, 0},
      {"empty arrays", R"({"templates":[],"subCats":[]})", 0, 0},
      {"templates not an array", R"({"templates":{"0":{"id":"t"}},"subCats":[{"id":"c"}]})", 0, 1},
      {"subCats not an array", R"({"templates":[{"id":"t"}],"subCats":"c"})", 1, 0},
      {"schema 2", R"({"schema":2,"templates":[{"id":"t"}],"subCats":[{"id":"c"}]})", 1, 1},
      {"schema of another type", R"({"schema":"x","templates":[{"id":"t"}]})", 1, 0},
      {"a number beyond a double", R"({"templates":[{"_cloudId":1e999}],"subCats":[{"id":"c"}]})", 0, 0},
      {"escaped text", R"({"templates":[{"title":"\u4e2d\ud83d\ude00"}]})", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const PanelData data = load_panel_data(c.bytes);
    EXPECT_EQ(data.templates.size(), c.templates);
    EXPECT_EQ(data.sub_cats.size(), c.sub_cats);
  }
  EXPECT_EQ(load_panel_data(R"({"templates":[{"title":"\u4e2d\ud83d\ude00"}]})").templates.at(0).title,
            "中\U0001F600");
}

TEST(PanelDocumentReader, AnotherWritersLayoutReadsAlikeAndLosesWhatThePanelDoesNotKeep) {
  // The fixture holds more than the panel keeps. The comparison with the saved text below shows
  // what remains after one load and save.
  const PanelData data = load_panel_data(fixtures::web_library_json());
  const std::vector<SubCategory> cats = {{"cat_11", "group_work", "售前咨询", 11},
                                         {"cat_local_3", "group_personal", "我的常用", nullopt}};
  const std::vector<ReplyTemplate> scripts = {
      {"srv_101", 101, "问候", "您好，请问有什么可以帮您？\n我们在线。", "cat_11", true},
      {"local_1765432099000", nullopt, "发货时间", "48 小时内发货", "cat_local_3", false}};
  EXPECT_EQ(data.sub_cats, cats);
  EXPECT_EQ(data.templates, scripts);

  // The groups of the file are never used: the panel keeps its two built-in ones and writes them.
  library::PanelModel model;
  // Applying the data takes its categories and scripts into the model. The groups are then
  // compared with the built-in ones, not with those of the file.
  library::apply_panel_data(model, data);
  EXPECT_EQ(model.groups, library::default_nav_groups());
  // No time is passed here, so the expected text ends in "updatedAt":0, with empty tombstones and
  // trash.
  const string saved = panel_document_text(model.sub_cats, model.templates);
  EXPECT_EQ(saved,
            R"({"deviceId":"pc_native","groups":[{"builtin":true,"icon":"💼","id":"group_work","name":"工作","type":"shared"},)"
            R"({"builtin":true,"icon":"👤","id":"group_personal","name":"私人","type":"private"}],"schema":3,)"
            R"("subCats":[{"_cloudId":11,"id":"cat_11","name":"售前咨询","parentId":"group_work"},)"
            R"({"_cloudId":null,"id":"cat_local_3","name":"我的常用","parentId":"group_personal"}],)"
            R"("templates":[{"_cloudId":101,"content":"您好，请问有什么可以帮您？\n我们在线。","fav":true,"id":"srv_101","subCat":"cat_11","title":"问候"},)"
            R"({"_cloudId":null,"content":"48 小时内发货","fav":false,"id":"local_1765432099000","subCat":"cat_local_3","title":"发货时间"}],)"
            R"("tombstones":[],"trash":[],"updatedAt":0})");
}

TEST(PanelDocumentReader, NothingReadLeavesTheModelAsItWas) {
  library::PanelModel model;
  // None of these values fits the empty model: no such group or category exists, and index 3
  // points past the list. They make it visible whether the model was touched at all.
  model.group_key = "group_gone";
  model.sub_cat_filter = "cat_gone";
  model.selected = 3;
  // Two empty lists count as nothing read, so the stale values must survive unrepaired.
  library::apply_panel_data(model, load_panel_data(R"({"templates":[],"subCats":[]})"));
  EXPECT_EQ(model.group_key, "group_gone");
  EXPECT_EQ(model.selected, 3);
  EXPECT_TRUE(model.templates.empty());

  // One category without any script is enough to count as data. The model is then set anew, which
  // replaces the unknown group key and drops the selection.
  library::apply_panel_data(model, load_panel_data(R"({"subCats":[{"id":"c"}]})"));
  EXPECT_EQ(model.sub_cats.size(), 1u);
  EXPECT_EQ(model.group_key, "all");  // set_panel_model repaired the key
  EXPECT_EQ(model.selected, -1);
}

// The reading rules over a parsed tree, kept here as a second reading to hold the streaming
// reader against: both must agree on every text.
PanelData read_from_tree(std::string_view bytes) {
  using nlohmann::json;
  PanelData data;
  // Text that does not parse or is not an object at the top gives empty data, the same result the
  // streaming reader must reach.
  const auto doc = vel::parse_json(bytes);
  if (!doc || !doc->is_object()) return data;
  // Looks a member up only when the record is an object. For anything else the iterator is already
  // at the end, so the fallback is returned, as it also is for a member that is not a string.
  const auto text = [](const json& r, const char* key, const char* fallback) {
    const auto it = r.is_object() ? r.find(key) : r.end();
    return it != r.end() && it->is_string() ? it->get<string>() : string(fallback);
  };
  const auto cloud_id = [](const json& r) {
    const auto it = r.is_object() ? r.find("_cloudId") : r.end();
    // An id of an unsuitable kind comes back as no value, the same result as when the member is
    // missing.
    return it != r.end() ? vel::json_int64(*it) : nullopt;
  };
  // Each list is looked up separately, so a templates member of the wrong type does not keep the
  // categories from being read.
  if (const auto t = doc->find("templates"); t != doc->end() && t->is_array()) {
    for (const json& r : *t) {
      // The star needs three things: the member exists, it is a boolean and it is true. The type
      // test has to come before get<bool>(), which throws for other types.
      const auto fav = r.is_object() ? r.find("fav") : r.end();
      data.templates.push_back({text(r, "id", ""), cloud_id(r), text(r, "title", "未命名"), text(r, "content", ""),
                                text(r, "subCat", ""), fav != r.end() && fav->is_boolean() && fav->get<bool>()});
    }
  }
  if (const auto c = doc->find("subCats"); c != doc->end() && c->is_array()) {
    for (const json& r : *c)
      data.sub_cats.push_back({text(r, "id", ""), text(r, "parentId", "group_work"), text(r, "name", ""), cloud_id(r)});
  }
  return data;
}

void expect_same_reading(const string& bytes) {
  // Both readings start from the same bytes. When they differ, the failure prints the text, since
  // the loops that call this give no case name.
  const PanelData streamed = load_panel_data(bytes);
  const PanelData tree = read_from_tree(bytes);
  EXPECT_EQ(streamed.templates, tree.templates) << bytes;
  EXPECT_EQ(streamed.sub_cats, tree.sub_cats) << bytes;
}

TEST(PanelDocumentReader, LaterKeysAndNestedValuesReadAsInATree) {
  // A tree keeps the last of several equal keys, so the streaming reader must let a later value
  // undo an earlier one, even one of the wrong type. In the third case "title":5 brings back the
  // default title, "fav":"true" clears the star and 3.5 removes the id 3. Members of nested values
  // must not leak out either: "inner" does not become the title, and "y" does not replace the id
  // "x".
  const string cases[] = {
      R"({"templates":[{"id":"a"}],"templates":[{"id":"b"},{"id":"c"}]})",
      R"({"templates":[{"id":"a"}],"templates":{"x":1},"subCats":[{}]})",
      R"({"templates":[{"title":"t","title":5,"fav":true,"fav":"true","_cloudId":3,"_cloudId":3.5}]})",
      R"({"templates":[{"title":5,"title":"t","_cloudId":"1","_cloudId":1}]})",
      R"({"templates":[{"title":{"title":"inner"},"content":["c"],"id":"x","meta":{"id":"y","_cloudId":4}}]})",
      R"({"nested":{"templates":[{"id":"no"}]},"groups":[{"id":"g"}],"templates":[[{"id":"no"}],{"id":"yes"}]})",
      R"({"subCats":[{"parentId":"p","parentId":null},{"_cloudId":-9223372036854775808,"id":"c"}],"subCats":[1,{"name":"n"}]})",
      R"({"templates":[],"subCats":[],"templates":[null,true,1.5,"s",[],{}]})",
  };
  for (const string& c : cases) expect_same_reading(c);
}

// Every cut, every flipped byte and a few planted values of a small document: reading never
// fails in any other way than by giving nothing, reads as a tree would, and whatever it gives
// writes back whole.
TEST(PanelDocumentReader, HostileBytes) {
  // Small enough to try each position, yet it contains escaped quotes, a line break, a backslash
  // and multi-byte characters, so damage also falls inside escapes and UTF-8 sequences.
  const string doc = panel_document_text({{"cat_1", "group_work", "售后\"服务\"", 1}},
                                         {{"srv_1", 1, "标题\n", "内容\U0001F600\\", "cat_1", true}});
  const auto check = [](const string& bytes) {
    expect_same_reading(bytes);
    const PanelData data = load_panel_data(bytes);
    // Whatever was read is written and read once more. Equal lists show that the writer can
    // represent each value the reader lets through, even from damaged text.
    const PanelData again = load_panel_data(panel_document_text(data.sub_cats, data.templates));
    EXPECT_EQ(again.templates, data.templates);
    EXPECT_EQ(again.sub_cats, data.sub_cats);
  };
  // Each cut lacks at least the final brace, so records that were already complete before it must
  // be dropped too.
  for (size_t cut = 0; cut < doc.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(load_panel_data(doc.substr(0, cut)).empty());
  }
  for (size_t at = 0; at < doc.size(); ++at) {
    // 0x01 often leaves valid JSON with one changed letter or digit, while 0x80 mostly breaks the
    // UTF-8. The outcome is therefore not fixed here; check only asks that both readers agree and
    // that the result survives a rewrite.
    for (unsigned char flip : {0x01, 0x80}) {
      string bad = doc;
      bad[at] = static_cast<char>(static_cast<unsigned char>(bad[at]) ^ flip);
      check(bad);
    }
  }
  // These reach places single flips hardly do. 1e999 does not fit a double and refuses the whole
  // text, while 18446744073709551616 does fit one, so the script is kept without an id. The nested
  // arrays and objects in the last row give one blank script and one category with an empty id.
  const string planted[] = {
      R"({"templates":[{"_cloudId":1e999,"title":1e999}],"subCats":[{"_cloudId":-1e999}]})",
      R"({"templates":[{"_cloudId":18446744073709551616}],"subCats":{"x":[]}})",
      R"({"templates":"[]","subCats":null})",
      R"({"templates":[[[[[[[[]]]]]]]],"subCats":[{"id":{"id":{"id":"x"}}}]})",
  };
  for (const string& p : planted) check(p);
}

TEST(PanelDocumentReader, DeepNestingIsRefusedWhole) {
  // Builds balanced brackets, so the closed samples are valid JSON and only their depth can be at
  // fault.
  const auto nested = [](size_t depth) { return string(depth, '[') + string(depth, ']'); };
  // 100,000 arrays, alone and inside an otherwise good document.
  EXPECT_TRUE(load_panel_data(nested(100000)).empty());
  // The category stands complete before the deep part, and still nothing of it may be kept.
  EXPECT_TRUE(load_panel_data(R"({"subCats":[{"id":"c"}],"templates":[)" + nested(100000) + "]}").empty());
  // Unclosed: the parser must not wait for or build the rest.
  EXPECT_TRUE(load_panel_data(R"({"templates":)" + string(100000, '[')).empty());
  // 256 levels still read (the object and its array hold 254 more), 257 do not.
  EXPECT_EQ(load_panel_data(R"({"templates":[)" + nested(254) + "]}").templates.size(), 1u);
  // The count is 255 arrays plus the outer object and the templates array, 257 in all, one more
  // than the line above passes with.
  EXPECT_TRUE(load_panel_data(R"({"templates":[)" + nested(255) + "]}").empty());
}

// The panel tells of saving once when a run of failures begins, in its words for the reason, and
// once when a save works again; nothing for the saves in between.
TEST(PanelSaveNotices, OneNoticeAtTheStartAndOneAtTheEndOfARunOfFailures) {
  using library::SaveOutcome;
  using library::SaveTrouble;
  // The default outcome means the save worked.
  const SaveOutcome done{};
  // The English text does not show up in the notice for a full disk, because that reason has
  // wording of its own. Only the Other outcomes below show their text.
  const SaveOutcome full{SaveTrouble::DiskFull, "Disk full."};
  const SaveOutcome refused{SaveTrouble::Refused, "Access denied."};
  const SaveOutcome other{SaveTrouble::Other, "创建数据目录失败: Path not found."};
  struct Step {
    SaveOutcome outcome;
    std::optional<std::string> notice;
  };
  // The order of the rows matters, since each depends on the run before it. Success at the start
  // says nothing. The first failure is told, while the next two are silent even though the reason
  // changes from a full disk to a refusal. The next success ends the run, and the one after it is
  // silent again. In the Other rows the final "." or "。" is dropped, because the sentence goes on
  // with a comma.
  const Step steps[] = {
      {done, std::nullopt},
      {full, "本地保存失败：磁盘已满，改动暂未存到本机"},
      {full, std::nullopt},
      {refused, std::nullopt},
      {done, std::string(library::kSaveWorksAgain)},
      {done, std::nullopt},
      {refused, "本地保存失败：数据文件夹拒绝写入，改动暂未存到本机"},
      {done, std::string(library::kSaveWorksAgain)},
      {SaveOutcome{SaveTrouble::ReadOnlyFile, {}}, "本地保存失败：数据文件是只读的，改动暂未存到本机"},
      {done, std::string(library::kSaveWorksAgain)},
      {other, "本地保存失败：创建数据目录失败: Path not found，改动暂未存到本机"},
      {done, std::string(library::kSaveWorksAgain)},
      {SaveOutcome{SaveTrouble::Other, "拒绝访问。"}, "本地保存失败：拒绝访问，改动暂未存到本机"},
  };
  // One object serves all the steps, because it has to remember between calls whether a run of
  // failures is open. A new one for each step would report each failure as the first.
  library::SaveNotices notices;
  int at = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(at++));
    EXPECT_EQ(notices.after(step.outcome), step.notice);
  }
}

}  // namespace

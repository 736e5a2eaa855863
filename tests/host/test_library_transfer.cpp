// The export and import of scripts: the export's bytes, the CSV record reader, the import's row
// rules for CSV and JSON, the decoding and the garble check, a round trip and a mutation loop over
// an exported file, the steps of both tiles over recorded routines, and the import's worker over
// canned answers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/json_text.h"
#include "library/file_dialog.h"
#include "library/script_csv.h"
#include "library/script_import.h"
#include "library/script_transfer.h"
#include "fixtures/tricky_scripts.h"
#include "library_fake_server.h"

namespace {

using library::CsvRecord;
using library::ImportRow;
using library::PanelMsg;
using nlohmann::json;
using std::string;
using std::vector;
using testing_support::FakePanelServer;

// A library with one script of each kind the export's columns must tell apart, filtered so that
// the panel shows only one of them.
library::PanelModel small_library() {
  library::PanelModel m;
  // The categories are chosen for the navigation cells. cat_1 appears twice, and the export takes
  // the first, 售前 under 工作. group_gone names no known group and cat_3 has an empty one, so those
  // rows keep the category name but leave the first-level cell empty. cat_gone matches no
  // category, so both cells are empty.
  library::set_panel_model(m,
                           {{"srv_1", 1, "问候", "您好\r\n欢迎\n光临", "cat_1", true},
                            {"srv_2", 2, "说\"好\"", "a,b", "cat_2", false},
                            {"local_3", std::nullopt, "丢", "", "cat_gone", false},
                            {"srv_4", 4, "无组", "x", "cat_3", false}},
                           {{"cat_1", "group_work", "售前", 11},
                            {"cat_2", "group_gone", "孤儿", 12},
                            {"cat_3", "", "散", 13},
                            {"cat_1", "group_personal", "后来的同名", 14}},
                           library::default_nav_groups());
  m.group_key = "group_work";
  m.search_text = "问候";
  // The two filter fields take effect only through this call, so it has to follow them and the
  // filling of the model.
  library::refilter_templates(m);
  return m;
}

TEST(LibraryExport, GoldenBytesOfASmallLibrary) {
  const library::PanelModel m = small_library();
  // If the filter did not hide three of the four scripts, the bytes below could not show that the
  // export ignores it.
  ASSERT_EQ(m.visible.size(), 1u);
  const string bytes = library::csv_bytes(library::export_rows(m));
  // The expected text starts with the UTF-8 mark, quotes even empty cells, doubles inner quotes
  // and ends each record with CR LF, the last one too. Line breaks inside a content stay as they
  // were, so the first script keeps both its CR LF and its lone LF.
  EXPECT_EQ(bytes,
            "\xEF\xBB\xBF"
            "\"标题\",\"一级导航\",\"二级分类\",\"内容\",\"收藏\"\r\n"
            "\"问候\",\"工作\",\"售前\",\"您好\r\n欢迎\n光临\",\"是\"\r\n"
            "\"说\"\"好\"\"\",\"\",\"孤儿\",\"a,b\",\"否\"\r\n"
            "\"丢\",\"\",\"\",\"\",\"否\"\r\n"
            "\"无组\",\"\",\"散\",\"x\",\"否\"\r\n");
}

TEST(LibraryCsv, RecordsOfOnePass) {
  struct Case {
    const char* why;
    string text;
    vector<CsvRecord> records;
  };
  // The quoting cases follow one scanner state: a quote met outside quoting opens it wherever it
  // stands, and a closing quote only leaves it. So ab"c,d"e,f gives abc,de and f, because the
  // first comma falls inside the quotes. A record counts as blank when all its cells are white
  // space, which drops a quoted empty cell standing alone but keeps a,, with its one letter.
  const Case cases[] = {
      {"plain", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"a quoted cell keeps commas and line breaks of every kind", "a,\"x,\r\ny\nz\rw\",b", {{"a", "x,\r\ny\nz\rw", "b"}}},
      {"CR LF, a lone CR and a final line break end records", "a\r\nb\rc\n", {{"a"}, {"b"}, {"c"}}},
      {"doubled quotes are one", "\"say \"\"hi\"\"\",\"\"\"\"", {{"say \"hi\"", "\""}}},
      {"a quote mid-cell opens quoting, its text joins the cell", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
      {"text after a closing quote joins the cell", "\"ab\"cd,e", {{"abcd", "e"}}},
      {"blank records vanish, white space included", "a\n\n , \u3000\n\r\n\"\"\nb", {{"a"}, {"b"}}},
      {"a quote never closed runs to the end", "a,\"open\nto the end", {{"a", "open\nto the end"}}},
      {"cells are not trimmed, the comma is the only separator", " a ,b;c\t", {{" a ", "b;c\t"}}},
      {"empty cells", "a,,", {{"a", "", ""}}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(library::parse_csv_records(c.text), c.records) << c.why;
}

TEST(LibraryImport, RowsOfACsvText) {
  struct Case {
    const char* why;
    string text;
    vector<ImportRow> rows;
  };
  // An ImportRow lists title, content, category, while a record holds title, first-level group,
  // category, content. So t,g,c,body becomes t, body, c, and the group in the second cell is not
  // kept.
  const Case cases[] = {
      {"the header is always skipped, even when it looks like a script", "问候,g,售前,您好\n退款,g,售后,请稍等",
       {{"退款", "请稍等", "售后"}}},
      {"three cells are skipped, six use the first, third and fourth", "h\na,b,c\nt,g,c,body,是,extra",
       {{"t", "body", "c"}}},
      {"title and category trimmed, U+3000 too; content untouched",
       "h\n\u3000 问候\t,g, \u3000售前\u3000 ,\u3000 您好 \u3000", {{"问候", "\u3000 您好 \u3000", "售前"}}},
      {"a title of spaces or U+3000 is skipped; an empty content is kept", "h\n \u3000,g,c,x\nt,g,c,", {{"t", "", "c"}}},
      {"a multi-line content stays one row; blank records between rows vanish",
       "h\r\n\r\n\"a\",\"\",\"c\",\"第一行\r\n第二行\n\n第四行\"\r\n\r\n\"b\",,,\"\"\"q\"\"\"\r\n",
       {{"a", "第一行\r\n第二行\n\n第四行", "c"}, {"b", "\"q\"", ""}}},
      {"only a header", "标题,一级导航,二级分类,内容\r\n", {}},
  };
  for (const Case& c : cases) {
    const library::ImportRead read = library::csv_import_rows(c.text);
    // Even the text with only a header gives no warning at this level; the warning about missing
    // rows comes from read_import_file, which is tested further down.
    EXPECT_FALSE(read.warning) << c.why;
    EXPECT_EQ(read.rows, c.rows) << c.why;
  }
}

TEST(LibraryImport, RowsOfAJsonText) {
  string deep;
  // Both loops run to the limit inclusive, so there is one bracket pair more than the limit, and
  // the object the text is later placed in adds another level. The brackets balance, so depth is
  // the only reason to refuse the text.
  for (int i = 0; i <= vel::kJsonDepthLimit; ++i) deep += "[";
  for (int i = 0; i <= vel::kJsonDepthLimit; ++i) deep += "]";
  struct Case {
    const char* why;
    string text;
    vector<ImportRow> rows;
    std::optional<std::string_view> warning;
  };
  // Unlike the CSV rows, titles and categories are not trimmed here. The category comes from cat,
  // not from subCat. 未命名 replaces a title that is missing or not a string, whereas a title that is
  // an empty string stays empty. A case that names no warning expects none.
  const Case cases[] = {
      {"strings as they are; untitled, number and non-object elements get 未命名",
       R"({"templates":[{"title":" 问候 ","content":" 您好 ","cat":"售前 ","subCat":"cat_1","id":3},)"
       R"({"content":"x"},{"title":5,"content":6,"cat":7},"str",null,{"title":"  "}],"other":1})",
       {{" 问候 ", " 您好 ", "售前 "}, {"未命名", "x", ""}, {"未命名", "", ""}, {"未命名", "", ""}, {"未命名", "", ""},
        {"  ", "", ""}}},
      {"an empty title is kept here, for the untitled rows' removal",
       R"({"templates":[{"title":"","content":"x"}]})", {{"", "x", ""}}},
      {"white space after the value", "{\"templates\":[]} \r\n\t", {}},
      {"a top-level array gives no rows", R"([{"title":"a"}])", {}},
      {"no templates, or no array", R"({"templates":{"title":"a"}})", {}},
      {"text after the value", R"({"templates":[]} x)", {}, library::kBadJson},
      {"a syntax error", R"({"templates":[)", {}, library::kBadJson},
      {"nesting past the reader's limit", R"({"templates":)" + deep + "}", {}, library::kBadJson},
      {"a garbled content", R"({"templates":[{"title":"a","content":"坏\uFFFD"}]})", {}, library::kGarbled},
      {"a garbled title", R"({"templates":[{"title":"锟斤拷"}]})", {}, library::kGarbled},
  };
  for (const Case& c : cases) {
    const library::ImportRead read = library::json_import_rows(c.text);
    EXPECT_EQ(read.warning, c.warning) << c.why;
    EXPECT_EQ(read.rows, c.rows) << c.why;
  }
}

// Reads a few GBK characters and ASCII; refuses every other byte, as the system's converter
// refuses invalid sequences.
std::optional<string> fake_gbk(std::string_view bytes) {
  // Each key is a two-byte sequence, which is why the loop below looks up two bytes at a time and
  // steps by two.
  static const std::map<string, string> table = {
      {"\xC4\xE3", "你"}, {"\xBA\xC3", "好"}, {"\xB5\xE7", "电"}, {"\xBB\xB0", "话"}, {"\xA3\xBA", "："}};
  string out;
  for (size_t i = 0; i < bytes.size();) {
    // The cast matters where char is signed: there a byte such as 0xC4 is negative and would pass
    // as ASCII.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    // At the last byte substr gives a single byte, which no key matches, so a sequence cut in half
    // is refused. For C4 E3 FF the first pair gives 你, then FF alone is not found and the whole
    // text is refused, 你 included.
    const auto it = table.find(string(bytes.substr(i, 2)));
    if (it == table.end()) return std::nullopt;
    out += it->second;
    i += 2;
  }
  return out;
}

TEST(LibraryImport, DecodingChoosesUtf8OrTheNationalCodePage) {
  struct Case {
    const char* why;
    string bytes;
    std::optional<string> text;
  };
  // The order of the choices shows in the cases: a mark settles on UTF-8 for good, valid UTF-8
  // comes next, and the national decoder gets only what is left. After a mark, C4 and E3 are each
  // an incomplete sequence, hence two U+FFFD. Some literals are split after the mark because a
  // following letter a would be read as part of the hex escape.
  const Case cases[] = {
      {"UTF-8 after a mark", "\xEF\xBB\xBF你好", "你好"},
      {"after a mark, bad bytes become U+FFFD and GBK is not tried", "\xEF\xBB\xBF" "a\xC4\xE3", "a\uFFFD\uFFFD"},
      {"two marks both go, a later one stays", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\xEF\xBB\xBF", "a\uFEFF"},
      {"valid UTF-8 without a mark", "标题,内容\n你好", "标题,内容\n你好"},
      {"GBK bytes", "\xC4\xE3\xBA\xC3,\xB5\xE7\xBB\xB0\xA3\xBA", "你好,电话："},
      {"bytes the national code page refuses", "\xC4\xE3\xFF", std::nullopt},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(library::decode_import_text(c.bytes, fake_gbk), c.text) << c.why;
  EXPECT_EQ(library::decode_import_text("\xC4\xE3", {}), std::nullopt) << "no national decoder";
}

TEST(LibraryImport, GarbleCheck) {
  // Builds a text of the given length whose first n characters are U+E000 and the rest 好, so that
  // the share of private-use characters can be set exactly.
  const auto pua = [](int n, int of) {
    string s;
    for (int i = 0; i < of; ++i) s += i < n ? "\uE000" : "好";
    return s;
  };
  // Three private-use characters in ten pass and four in ten do not, yet a text of a single one
  // passes, so the share alone does not decide. The text with a zero inside is given its length,
  // since a string built from the bare literal would end at the zero.
  const std::pair<string, bool> cases[] = {
      {"", false}, {"便于阅读", false}, {"电话：", false}, {"（全角）！？，。", false},
      {"◆ 发货 ● 退换 ■ ▲", false}, {"😀{姓名}", false}, {"\uE000", false}, {pua(3, 10), false},
      {pua(4, 10), true}, {"坏\uFFFD字", true}, {string("a\0b", 3), true}, {"锟斤拷", true}, {"锟斤", true},
      {"烫烫烫", true}, {"屯屯", true},
  };
  for (const auto& [text, garbled] : cases) EXPECT_EQ(library::is_garbled(text), garbled) << text;
}

TEST(LibraryImport, ReadingAFileByItsPath) {
  // The second element has an empty title, so a correct reading gives one row, not two.
  const string json_text = "\xEF\xBB\xBF" R"({"templates":[{"title":"a","content":"b","cat":"c"},{"title":""}]})";
  const string csv_text = "h\n问候,g,售前,您好";
  struct Case {
    const char* why;
    string path, bytes;
    vector<ImportRow> rows;
    std::optional<std::string_view> warning;
  };
  // The path's last extension alone picks the reader, and the content is not used to guess: JSON
  // under .bak is read as CSV, where its single line counts as the header and leaves no rows. The
  // garble check covers the whole decoded text, so damage in the header or in a record too short
  // to become a row still refuses the file.
  const Case cases[] = {
      {"JSON in capitals, with a mark; the untitled row dropped", "C:\\x\\库.JSON", json_text, {{"a", "b", "c"}}, {}},
      {"a further extension is CSV", "x.json.bak", json_text, {}, library::kNoRows},
      {"no extension is CSV", "x", csv_text, {{"问候", "您好", "售前"}}, {}},
      {"a .json file holding CSV", "x.json", csv_text, {}, library::kBadJson},
      {"only untitled elements", "x.json", R"({"templates":[{"title":""}]})", {}, library::kNoRows},
      {"an empty file", "x.csv", "", {}, library::kNoRows},
      {"only blank lines after the header", "x.csv", "\xEF\xBB\xBFh\r\n \r\n\u3000\r\n", {}, library::kNoRows},
      {"GBK", "x.csv", "h\n\xC4\xE3,g,\xB5\xE7\xBB\xB0,\xBA\xC3", {{"你", "好", "电话"}}, {}},
      {"bytes nothing can read", "x.csv", "h\n\xC4\xE3\xFF,g,c,d", {}, library::kGarbled},
      {"U+FFFD after a mark, in a record that would be skipped", "x.csv", "\xEF\xBB\xBFh\na\xFF\nt,g,c,d", {},
       library::kGarbled},
      {"the header is checked too", "x.csv", "锟斤拷\nt,g,c,d", {}, library::kGarbled},
      {"UTF-16 read byte by byte holds zeros", "x.csv", string("h\0\na\0,\0b\0,\0c\0,\0d\0", 17), {},
       library::kGarbled},
  };
  for (const Case& c : cases) {
    const library::ImportRead read = library::read_import_file(c.path, c.bytes, fake_gbk);
    EXPECT_EQ(read.warning, c.warning) << c.why;
    EXPECT_EQ(read.rows, c.rows) << c.why;
  }
  // Untitled rows stand at the start, in the middle and at the end, so a removal that skips a
  // neighbour or misses an edge would show.
  library::ImportRows rows{{"", "a", ""}, {" ", "b", ""}, {"", "c", ""}, {"t", "d", ""}, {"", "", "e"}};
  library::drop_untitled_rows(rows);
  EXPECT_EQ(rows, (vector<ImportRow>{{" ", "b", ""}, {"t", "d", ""}})) << "a title of spaces is not empty";

  {
    SCOPED_TRACE("one byte above the limit is refused before it is decoded");
    // Commas alone would otherwise end in the warning about missing rows, as the 4 MB case below
    // yields none, so the warning received tells which check answered.
    const string big(library::kImportFileLimit + 1, ',');
    EXPECT_EQ(library::read_import_file("x.csv", big, fake_gbk).warning, library::kFileTooLarge);
  }
}

// A file made to cost memory: one record of millions of empty cells, or millions of rows as short
// as a row can be. The rows cost about what the file holds of them; the reading holds no more
// than one record besides (where one string per cell made a 40 MB file of commas take 2 GB).
TEST(LibraryImport, TheRowsOfAHostileFileCostAboutItsSize) {
  struct Case {
    const char* why;
    string path, text;
    size_t rows;
  };
  // objects copies the opening text before the loops lengthen elements, so the two lists grow
  // separately.
  string tiny = "h\n", elements = R"({"templates":[)", objects = elements;
  for (int i = 0; i < 400'000; ++i) tiny += "a,,,\n";
  for (int i = 0; i < 500'000; ++i) elements += i ? ",0" : "0";
  for (int i = 0; i < 330'000; ++i) objects += i ? ",{}" : "{}";
  elements += "]}";
  objects += "]}";
  const Case cases[] = {
      {"4 MB of commas", "x.csv", "h\n" + string(4'000'000, ','), 0},
      {"rows of one letter and three commas", "x.csv", tiny, 400'000},
      {"a list of zeros, each a row 未命名", "x.json", elements, 500'000},
      {"a list of empty objects", "x.json", objects, 330'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const library::ImportRead read = library::read_import_file(c.path, c.text, fake_gbk);
    EXPECT_EQ(read.rows.size(), c.rows);
    // The bound is tight for the zeros: 500,000 elements take about 1 MB, which allows about 2 MB,
    // or 4 bytes a row. The title 未命名 alone is 9 bytes in UTF-8, so storing it once per row would
    // already need 4.5 MB and fail.
    EXPECT_LE(read.rows.bytes(), c.text.size() * 2) << read.rows.bytes() << " bytes";
  }
  // What the rows hold reads back whole, long texts included.
  const string long_text(100'000, 'x');
  const library::ImportRows rows{{"未命名", "", ""}, {"t", long_text, "c"}, {"", "", ""}};
  EXPECT_EQ(rows, (vector<ImportRow>{{"未命名", "", ""}, {"t", long_text, "c"}, {"", "", ""}}));
  // The two sides differ by one letter of equal length, so a comparison that looked only at sizes
  // would not notice.
  EXPECT_NE(rows, (vector<ImportRow>{{"未命名", "", ""}, {"t", long_text, "d"}, {"", "", ""}}));
}

TEST(LibraryImport, AnExportComesBackExactly) {
  const library::PanelModel m = fixtures::tricky_library();
  const string bytes = library::csv_bytes(library::export_rows(m));
  // The file carries five columns but a row takes three, so the group and the favourite mark are
  // not part of what comes back.
  const library::ImportRead read = library::read_import_file("话术导出.csv", bytes, fake_gbk);
  // The message reads the warning only when the assertion fails, which is exactly when there is
  // one.
  ASSERT_FALSE(read.warning) << *read.warning;
  EXPECT_EQ(read.rows, fixtures::rows_of(m));
}

TEST(LibraryImport, AMutatedExportGivesRowsOrAWarning) {
  const string good = library::csv_bytes(library::export_rows(fixtures::tricky_library()));
  const auto check = [](const string& bytes, const string& what) {
    const library::ImportRead read = library::read_import_file("x.csv", bytes, fake_gbk);
    // The other two warnings cannot apply: the path is not .json, and the bytes stay far below the
    // size limit.
    if (read.warning)
      EXPECT_TRUE(*read.warning == library::kGarbled || *read.warning == library::kNoRows) << what << *read.warning;
    else
      EXPECT_FALSE(read.rows.empty()) << what;
    // A damaged file may still give rows, but then none of them may hold text the garble check
    // would have refused.
    for (const ImportRow& row : read.rows) EXPECT_FALSE(library::is_garbled(row.title + row.content)) << what;
  };
  // The cuts start with the empty file and end one byte short of the whole one, so they fall
  // inside the mark, inside quoted cells and inside multi-byte characters.
  for (size_t i = 0; i < good.size(); ++i) {
    check(good.substr(0, i), "cut at " + std::to_string(i));
    // The bits hit the structure in different ways: 0x01 turns a quote into # and a comma into a
    // hyphen, 0x20 turns a quote into a control character, and 0x80 moves a byte across the ASCII
    // border.
    for (const unsigned char bit : {0x01, 0x20, 0x80}) {
      string flipped = good;
      flipped[i] = static_cast<char>(flipped[i] ^ bit);
      check(flipped, "bit flipped at " + std::to_string(i));
    }
    string bad = good;
    // 0xFF occurs in no valid UTF-8 and fake_gbk refuses it too, so it is bad whether or not the
    // mark survived.
    bad[i] = '\xFF';
    check(bad, "bad byte at " + std::to_string(i));
  }
}

// Every step a tile took, in order.
struct Steps {
  // Each entry is a verb, a blank and the text the routine was given, so one comparison checks the
  // calls, their order and their wording.
  vector<string> seen;
  // What the dialog returns; without a value it stands for a cancel.
  std::optional<string> chosen = "D:\\导出\\话术.csv";
  // Without a value the write succeeds; otherwise this is the reason the tile puts into its
  // warning.
  std::optional<string> write_failure;
  // What reading the file returns; without a value the file could not be read, and too_large then
  // tells the two reasons apart.
  std::optional<string> file;
  bool too_large = false;
  bool answer = true;
  // This hook and the next run while the dialog or the question is open, before its answer is
  // returned, so a test can change the model at that moment.
  std::function<void()> during_dialog;
  std::function<void()> during_question;
  string written;

  library::FileDialog dialog() {
    // The routines capture this object's address, so the Steps must stay in place and outlive
    // them.
    return [this](bool save, std::string_view name) {
      seen.push_back(string(save ? "save " : "open ") + string(name));
      if (during_dialog) during_dialog();
      return chosen;
    };
  }
  std::function<void(std::string_view)> note(string what) {
    return [this, what](std::string_view text) { seen.push_back(what + " " + string(text)); };
  }
  library::ExportRoutines export_routines() {
    library::ExportRoutines r;
    r.file_dialog = dialog();
    r.write_file = [this](const string& path, std::string_view bytes) {
      seen.push_back("write " + path);
      // The view is copied, since the bytes belong to the caller and are compared after the export
      // has returned.
      written = bytes;
      return write_failure;
    };
    r.warn = note("warn");
    r.toast = note("toast");
    return r;
  }
  library::ImportRoutines import_routines(std::function<void(std::optional<int64_t>, library::ImportRows,
                                                             library::CategorySnapshot)> start) {
    library::ImportRoutines r;
    r.file_dialog = dialog();
    r.read_file = [this](const string& path) {
      seen.push_back("read " + path);
      return library::ImportFile{file, too_large};
    };
    r.national = fake_gbk;
    r.warn = note("warn");
    r.confirm = [this](std::string_view q) {
      seen.push_back("ask " + string(q));
      if (during_question) during_question();
      return answer;
    };
    r.toast = note("toast");
    r.start = std::move(start);
    return r;
  }
};

TEST(LibraryExport, StepsOfTheTile) {
  {
    SCOPED_TRACE("an empty library says so and opens no dialog");
    Steps s;
    library::export_scripts_csv(library::PanelModel{}, s.export_routines());
    EXPECT_EQ(s.seen, vector<string>{"toast 还没有话术可导出"});
  }
  {
    SCOPED_TRACE("a cancel is silent");
    Steps s;
    s.chosen.reset();
    library::export_scripts_csv(small_library(), s.export_routines());
    EXPECT_EQ(s.seen, vector<string>{"save 话术导出.csv"});
  }
  {
    SCOPED_TRACE("a failed write warns and says nothing else");
    Steps s;
    s.write_failure = "拒绝访问。 (5)";
    library::export_scripts_csv(small_library(), s.export_routines());
    EXPECT_EQ(s.seen, (vector<string>{"save 话术导出.csv", "write D:\\导出\\话术.csv", "warn 写入文件失败：拒绝访问。 (5)"}));
  }
  {
    SCOPED_TRACE("the file holds the library as it was at the click");
    Steps s;
    library::PanelModel m = small_library();
    // Taken before the dialog hook replaces the four scripts with a single one. An export that
    // read the model only after the dialog would write one script and report 1 instead of 4.
    const string before = library::csv_bytes(library::export_rows(m));
    s.during_dialog = [&m] { library::set_panel_model(m, {{"srv_9", 9, "后来", "x", "", false}}, {}, m.groups); };
    library::export_scripts_csv(m, s.export_routines());
    EXPECT_EQ(s.seen, (vector<string>{"save 话术导出.csv", "write D:\\导出\\话术.csv", "toast 已导出 4 条到 D:\\导出\\话术.csv"}));
    EXPECT_EQ(s.written, before);
  }
}

TEST(LibraryImport, StepsOfTheTile) {
  // Of the three records one has no title, so the question must say 2, and the blanks around a
  // must be gone when the rows reach the worker.
  const string file = "h\n a ,g,售前,1\n,g,c,no title\nb,g,无,2\n";
  struct Started {
    std::optional<int64_t> fallback;
    library::ImportRows rows;
    library::CategorySnapshot snapshot;
  };
  struct Case {
    const char* why;
    std::optional<string> chosen, file;
    bool answer;
    vector<string> seen;
    bool too_large = false;
  };
  // An entry ending in a blank, such as the one for open, means that the dialog was given an empty
  // name.
  const Case cases[] = {
      {"a cancel is silent", std::nullopt, file, true, {"open "}},
      {"a file that cannot be read", "a.csv", std::nullopt, true, {"open ", "read a.csv", "warn 读取文件失败"}},
      {"a file too large to be read", "a.csv", std::nullopt, true,
       {"open ", "read a.csv", "warn 文件过大（超过 50 MB），请拆分后再导入"}, true},
      {"a bad JSON file", "a.json", "{", true, {"open ", "read a.json", "warn JSON 格式不正确"}},
      {"a garbled file", "a.csv", "h\n\xC4\xE3\xFF", true,
       {"open ", "read a.csv", "warn 文件内容疑似乱码（编码异常）"}},
      {"nothing to import", "a.csv", "h\n", true, {"open ", "read a.csv", "warn 没有可导入的行"}},
      {"the question counts no untitled row; No sends nothing and says nothing", "a.json",
       R"({"templates":[{"title":""},{"title":"a"},{"title":""}]})", false,
       {"open ", "read a.json", "ask 导入 1 条话术到云端？"}},
      {"Yes starts the worker, then says so", "a.csv", file, true,
       {"open ", "read a.csv", "ask 导入 2 条话术到云端？", "start", "toast 正在导入…"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Steps s;
    s.chosen = c.chosen;
    s.file = c.file;
    s.too_large = c.too_large;
    s.answer = c.answer;
    library::PanelModel m = small_library();
    // A pull lands while the question is open: the worker gets the categories it brought.
    s.during_question = [&m] {
      // Before the pull 售前 had server id 11 and stood first; now it has 8 and stands second,
      // behind a category without an id. Those values let the checks below tell a snapshot taken
      // after the answer from one taken before the question.
      library::set_panel_model(m, m.templates, {{"cat_7", "group_work", "无", std::nullopt}, {"cat_8", "", "售前", 8}},
                               m.groups);
    };
    std::optional<Started> started;
    library::import_scripts_file(m, s.import_routines([&](std::optional<int64_t> fallback, library::ImportRows rows,
                                                          library::CategorySnapshot snapshot) {
      // Recorded in the same list as the toast, which proves that the worker starts before the
      // message says so.
      s.seen.push_back("start");
      started = Started{fallback, std::move(rows), std::move(snapshot)};
    }));
    EXPECT_EQ(s.seen, c.seen);
    // Cases that end before the worker starts are finished here; the expected steps have already
    // shown whether a start was due.
    if (!started) continue;
    EXPECT_EQ(started->fallback, std::nullopt) << "the first category has no server id";
    EXPECT_EQ(started->rows, (vector<ImportRow>{{"a", "1", "售前"}, {"b", "2", "无"}}));
    ASSERT_EQ(started->snapshot.size(), 2u);
    EXPECT_EQ(started->snapshot[1].name, "售前");
    EXPECT_EQ(started->snapshot[1].cloud_id, 8);
    EXPECT_EQ(m.templates, small_library().templates) << "the import never changes the local library";
  }
}

TEST(LibraryImport, CategoryOfARow) {
  // Both 无云 and 售后 occur twice, so that taking the first match differs from taking the last one or
  // the first with an id.
  const library::CategorySnapshot snapshot = {
      {"售前", 1}, {"无云", std::nullopt}, {"无云", 3}, {"售后", 4}, {"售后", 5}, {"Case", 6}};
  struct Case {
    const char* why;
    string name;
    std::optional<int64_t> id;
  };
  const Case cases[] = {
      {"a match", "售后", 4},
      {"a match without server id falls back, a later one of that name is not looked at", "无云", 1},
      {"no match falls back", "别的", 1},
      {"names match byte for byte", "case", 1},
      {"no trimming here", "售前 ", 1},
      {"an empty name", "", 1},
  };
  EXPECT_EQ(library::fallback_category(snapshot), 1);
  for (const Case& c : cases) EXPECT_EQ(library::import_category_id(snapshot, 1, c.name), c.id) << c.why;
  // A matching category without an id and a fallback without one leave nothing, so the row has no
  // category to be sent to.
  EXPECT_EQ(library::import_category_id(snapshot, std::nullopt, "无云"), std::nullopt);
  EXPECT_EQ(library::fallback_category({}), std::nullopt);
  // The fallback is strictly the first category's id; the 2 of the second is not used in its
  // place.
  EXPECT_EQ(library::fallback_category({{"a", std::nullopt}, {"b", 2}}), std::nullopt);
}

TEST(LibraryImport, WorkerSendsEachRowAndPostsTheCounts) {
  FakePanelServer server;
  // The second answer is a refusal, and the rows after it must still be sent. An accepted answer
  // without data counts as a success. Three answers serve four rows, and the expected count of 3
  // and 1 has the fourth request succeed as well.
  server.answer("/replies", {FakePanelServer::ok({{"id", 1}}), FakePanelServer::fail("分类不存在"),
                             FakePanelServer::ok(nullptr)});
  vector<PanelMsg> posted;
  library::PanelSyncRoutines r;
  r.request = server.request();
  const library::ChangeMark done = library::ChangeMark::pending();
  r.post = [&](PanelMsg m) {
    done.wait();  // the resync behind the import counts from here: the mark must be finished already
    posted.push_back(std::move(m));
  };
  // Here 6 is the session the notice must carry and 9 the fallback category. 售前 resolves to 2,
  // while 无云 has no server id and nowhere matches nothing, so both go to 9.
  library::import_worker(r, 6, 9,
                         {{" 问 ", " 内容\r\n", "售前"}, {"b", "", "无云"}, {"c", "x", "nowhere"}, {"d", "y", "售前"}},
                         {{"无云", std::nullopt}, {"售前", 2}}, done);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].session, 6u);
  ASSERT_TRUE(std::holds_alternative<PanelMsg::Notice>(posted[0].body));
  EXPECT_EQ(std::get<PanelMsg::Notice>(posted[0].body).text, "导入完成：成功 3 条，失败 1 条");
  vector<string> bodies;
  for (const auto& seen : server.seen) {
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/replies");
    // The JSON library keeps object keys sorted, so the dumped text is stable and can be compared
    // as a string. A request without a body would show up as null.
    bodies.push_back(seen.body.value_or(json()).dump());
  }
  // Titles and contents go out exactly as the rows hold them, blanks and line breaks included;
  // trimming belongs to the CSV reading.
  EXPECT_EQ(bodies, (vector<string>{R"({"category_id":2,"content":" 内容\r\n","title":" 问 "})",
                                    R"({"category_id":9,"content":"","title":"b"})",
                                    R"({"category_id":9,"content":"x","title":"c"})",
                                    R"({"category_id":2,"content":"y","title":"d"})"}));

  SCOPED_TRACE("without any category id nothing is sent");
  FakePanelServer idle;
  posted.clear();
  r.request = idle.request();
  // The waiting post is replaced, because this run passes a default mark instead of the pending
  // one.
  r.post = [&](PanelMsg m) { posted.push_back(std::move(m)); };
  library::import_worker(r, 6, std::nullopt, {{"a", "", "x"}, {"b", "", "y"}, {"c", "", ""}}, {}, {});
  EXPECT_TRUE(idle.seen.empty());
  ASSERT_EQ(posted.size(), 1u);
  // Rows that cannot be sent count as failed, so the totals still add up to the number of rows.
  EXPECT_EQ(std::get<PanelMsg::Notice>(posted[0].body).text, "导入完成：成功 0 条，失败 3 条");
}

TEST(LibraryFileDialog, BufferFiltersAndFlags) {
  const string long_name(1500, 'a');
  // In UTF-16 this name is 1024 units long, one more than fits beside the final zero, so only 术 is
  // lost. Counted in UTF-8 bytes, the cut would fall inside 话.
  const string cjk_name = string(1022, 'a') + "话术";
  struct Case {
    const char* why;
    string name;
    std::u16string shown;
  };
  const Case cases[] = {
      {"an empty name", "", u""},
      {"the export's name", "话术导出.csv", u"话术导出.csv"},
      {"a longer name is cut to leave the final zero", long_name, std::u16string(1023, u'a')},
      {"cut in UTF-16 units", cjk_name, std::u16string(1022, u'a') + u"话"},
  };
  for (const Case& c : cases) {
    const library::FileDialogRequest r = library::file_dialog_request(false, c.name);
    ASSERT_EQ(r.buffer.size(), library::kFileDialogUnits) << c.why;
    EXPECT_EQ(r.buffer.back(), u'\0') << c.why;
    // The name shown ends at the first zero, so for a short name the text before the padding is
    // compared.
    EXPECT_EQ(r.buffer.substr(0, r.buffer.find(u'\0')), c.shown) << c.why;
  }
  using namespace std::string_view_literals;
  const library::FileDialogRequest save = library::file_dialog_request(true, "x");
  // The filter is pairs of label and pattern, each ended by a zero, with one more zero closing the
  // list. The sv suffix keeps these inner zeros, where a conversion from a plain pointer would
  // stop at the first.
  EXPECT_EQ(save.filter, u"CSV / JSON\0*.csv;*.json\0所有文件\0*.*\0\0"sv);
  // Saving asks before overwriting and accepts a new file name, so only the folder must exist;
  // opening requires the file itself.
  EXPECT_EQ(save.flags, library::file_flags::kOverwritePrompt | library::file_flags::kPathMustExist);
  EXPECT_EQ(library::file_dialog_request(false, "").flags,
            library::file_flags::kPathMustExist | library::file_flags::kFileMustExist);
  // The path ends at the first zero, and whatever the buffer holds after it is ignored.
  EXPECT_EQ(library::file_dialog_path(u"C:\\a\\话术.csv\0junk"sv), "C:\\a\\话术.csv");
  EXPECT_EQ(library::file_dialog_path(u"\xD800x"sv), "\uFFFDx") << "an unpaired surrogate";
}

}  // namespace

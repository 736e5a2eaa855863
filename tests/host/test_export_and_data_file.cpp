// The export command's name rules and the choice between the data file and its backup.
#include <gtest/gtest.h>

#include <vector>

#include "storage/data_file.h"
#include "storage/export_name.h"

namespace {

using std::nullopt;
using std::optional;
using std::string;

// In label and ext, nullopt means the argument is not given, which is not the same as an empty
// string: an empty ext is taken as the extension, while nullopt lets the name decide.
struct TargetCase {
  const char* why;
  string filename;
  optional<string> label, ext;
  // Expected; an empty name means the export is refused.
  string name, extension, expect_label;
};

// The name is the last path component without its outer white space. Unless given, the extension
// is the text after the last dot, or txt when there is no dot or only a leading one, and the label
// is the upper-cased extension plus " 文件". So "lib.tar.gz" gives "gz" and "GZ 文件".
TEST(ExportTarget, NameExtensionAndLabel) {
  const TargetCase cases[] = {
      {"plain csv name", "话术.csv", nullopt, nullopt, "话术.csv", "csv", "CSV 文件"},
      {"trimmed, unicode spaces too", "\u3000 report.csv \t", nullopt, nullopt, "report.csv", "csv", "CSV 文件"},
      {"folder part dropped (backslash)", "C:\\Users\\a\\out.txt", nullopt, nullopt, "out.txt", "txt", "TXT 文件"},
      {"folder part dropped (slash)", "../x/y/导出.json", nullopt, nullopt, "导出.json", "json", "JSON 文件"},
      {"drive-relative name", "D:data.csv", nullopt, nullopt, "data.csv", "csv", "CSV 文件"},
      {"trailing separator names the folder", "exports/backup/", nullopt, nullopt, "backup", "txt", "TXT 文件"},
      {"trailing dot component skipped", "a/b/.", nullopt, nullopt, "b", "txt", "TXT 文件"},
      {"component trimmed again", "dir/  name.md  ", nullopt, nullopt, "name.md", "md", "MD 文件"},
      {"no dot: txt", "notes", nullopt, nullopt, "notes", "txt", "TXT 文件"},
      {"leading dot only: txt", ".profile", nullopt, nullopt, ".profile", "txt", "TXT 文件"},
      {"last dot wins", "lib.tar.gz", nullopt, nullopt, "lib.tar.gz", "gz", "GZ 文件"},
      {"ending dot: empty extension", "draft.", nullopt, nullopt, "draft.", "", " 文件"},
      {"full upper-casing", "x.straße", nullopt, nullopt, "x.straße", "straße", "STRASSE 文件"},
      {"non-Latin upper-casing", "x.ǆψ", nullopt, nullopt, "x.ǆψ", "ǆψ", "ǄΨ 文件"},
      {"filterExt wins over the name's", "data.json", nullopt, "csv", "data.json", "csv", "CSV 文件"},
      {"filterExt without dot in name", "data", nullopt, "csv", "data", "csv", "CSV 文件"},
      {"filterExt empty is taken", "data.json", nullopt, "", "data.json", "", " 文件"},
      {"filterLabel as given", "a.csv", "表格 (CSV)", nullopt, "a.csv", "csv", "表格 (CSV)"},
      {"both given", "a", "纯文本", "log", "a", "log", "纯文本"},
      {"only spaces", "   ", nullopt, nullopt, "", "", ""},
      {"empty", "", nullopt, "csv", "", "", ""},
      {"ends in ..", "a/..", nullopt, nullopt, "", "", ""},
      {"only a separator", "\\", nullopt, nullopt, "", "", ""},
      {"only a drive", "C:", nullopt, nullopt, "", "", ""},
      {"component of spaces", "dir/   ", nullopt, nullopt, "dir", "txt", "TXT 文件"},
  };
  // A "." at the end is passed over, so "a/b/." gives "b", but ".." is not: "a/.." is refused
  // although "a" stands before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto t = storage::export_target(c.filename, c.label, c.ext);
    // For a refused row the expected extension and label are not compared, and the loop moves on
    // because there is no target to look into.
    if (c.name.empty()) {
      EXPECT_FALSE(t.has_value());
      continue;
    }
    // The lines below dereference t, which is undefined for an empty optional, so a missing target
    // has to end the test here.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->name, c.name);
    EXPECT_EQ(t->extension, c.extension);
    EXPECT_EQ(t->label, c.expect_label);
  }
}

// Upper-casing can lengthen the text, as "ß" to "SS" and "ﬃ" to "FFI", so a change made character
// by character in place would not pass. Text without case comes back as it was.
TEST(UpperCase, FullMappingsAndUntouchedText) {
  const std::pair<string, string> cases[] = {
      {"csv", "CSV"},        {"Json", "JSON"},     {"ß", "SS"},          {"ﬁ", "FI"},
      {"ŉ", "ʼN"},           {"ǉ", "Ǉ"},           {"ÿ", "Ÿ"},           {"αβγ", "ΑΒΓ"},
      {"ﬃ", "FFI"},          {"ｃｓｖ", "ＣＳＶ"},   {"𐐨", "𐐀"},           {"文件123-_.", "文件123-_."},
      {"ǅ", "Ǆ"},            {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(storage::upper_case(in), out) << in;
}

// The main_exists flag is separate from main because a missing file and a failed read end
// differently: the first gives empty text, the second turns to the backup. The result field holds
// the text when ok is true and the error otherwise.
struct LoadCase {
  const char* why;
  bool main_exists;
  optional<string> main, backup;  // none: that read fails
  bool ok;
  string result;
  bool backup_read;
};

TEST(DataFileLoad, ChoosesTheReadableCopy) {
  // The byte 0xFF cannot occur in UTF-8, so this copy is read without error and still has to be
  // rejected for its content.
  const string bad = "{\"x\":\"\xff\"}";
  // When both copies fail, the error names the data file's reason, so "backup reason" must not
  // appear in a result.
  const LoadCase cases[] = {
      {"no data file, old backup ignored", false, nullopt, "old", true, "", false},
      {"data file read", true, "{\"a\":1}", "old", true, "{\"a\":1}", false},
      {"empty data file is empty text", true, "", "old", true, "", false},
      {"unreadable data file: backup", true, nullopt, "old", true, "old", true},
      {"data file not UTF-8: backup", true, bad, "old", true, "old", true},
      {"both unreadable", true, nullopt, nullopt, false, "读取数据失败: main reason", true},
      {"backup not UTF-8 either", true, nullopt, bad, false, "读取数据失败: main reason", true},
      {"not UTF-8 and no backup", true, bad, nullopt, false, string("读取数据失败: ") + storage::kNotUtf8Text, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    bool backup_read = false;
    const auto r = storage::choose_loaded_text(c.main_exists, [&](storage::DataCopy which) {
      if (which == storage::DataCopy::Backup) backup_read = true;
      const auto& bytes = which == storage::DataCopy::Main ? c.main : c.backup;
      // This tests whether bytes is present, not whether it has content: an empty file is a
      // successful read with no reason.
      return storage::FileRead{bytes, bytes ? "" : (which == storage::DataCopy::Main ? "main reason" : "backup reason")};
    });
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.text_or_error, c.result);
    // A usable or missing data file must leave the backup unread, which the text alone would not
    // show.
    EXPECT_EQ(backup_read, c.backup_read);
  }
}

}  // namespace

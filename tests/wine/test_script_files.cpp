// The export and import of scripts on the system: the national code page through the real
// converter, and both tiles' steps with the program's own routines, the file dialog, the boxes
// and the toast answered by the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/script_transfer.h"
#include "common/file.h"
#include "common/text.h"
#include "common/text_win.h"
#include "fixtures/tricky_scripts.h"
#include "library/script_csv.h"
#include "library/script_files_win.h"
#include "library/script_import.h"
#include "panel/panel_boxes.h"
#include "wine/capture.h"

namespace {

namespace fs = std::filesystem;
using std::string;
using std::vector;

// A return of 0 from write_flushed means success. ASSERT leaves only this helper, not the test
// that called it, so a failed write is reported and the test runs on.
void write_bytes(const fs::path& path, std::string_view bytes) { ASSERT_EQ(vel::write_flushed(path, bytes), 0u); }

// UTF-8 text in GBK through the system; fails the test when a character has no GBK code.
string to_gbk(std::string_view utf8) {
  // Converts in two passes: the first call has no buffer and returns the byte count, the second
  // fills a string of that size. The lengths are explicit, so no terminating zero is counted. "你好"
  // gives the four bytes C4 E3 BA C3.
  const std::wstring wide = vel::wide(utf8);
  BOOL lost = FALSE;
  // Without WC_NO_BEST_FIT_CHARS the system may put a lookalike in place of a character that code
  // page 936 lacks, and `lost` would stay FALSE. With it such a character becomes the default one
  // and sets `lost`.
  const int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, &lost);
  string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      &lost);
  // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
  // value.
  EXPECT_FALSE(lost) << utf8;
  return out;
}

TEST(ScriptFiles, AnExportSavedAsGbkComesBackThroughTheSystemsConverter) {
  // Puts the code page in the test's output, which tells which branch of the four-byte check below
  // was run.
  std::cout << "[ national code page " << library::national_code_page() << " ]\n";
  const library::PanelModel m = fixtures::tricky_library(true);
  const string exported = library::csv_bytes(library::export_rows(m));
  // As a spreadsheet saves it in the Chinese ANSI code page: no byte-order mark.
  const string gbk = to_gbk(std::string_view(exported).substr(3));
  // Were the GBK bytes also valid UTF-8, the reader could take them as they are, and the round
  // trip would say nothing about national_to_utf8.
  ASSERT_FALSE(vel::is_valid_utf8(gbk));
  const library::ImportRead read = library::read_import_file("话术导出.csv", gbk, library::national_to_utf8);
  ASSERT_FALSE(read.warning) << *read.warning;
  EXPECT_EQ(read.rows, fixtures::rows_of(m));

  // GB18030's four-byte form (😀): read where the system has GB18030, refused where it has GBK
  // alone; never taken apart into other characters.
  const string emoji = "h\n" + to_gbk("表情") + "," + to_gbk("组") + ",c,\x94\x39\xFC\x36";
  const library::ImportRead four = library::read_import_file("a.csv", emoji, library::national_to_utf8);
  if (library::national_code_page() == 54936) {
    ASSERT_FALSE(four.warning);
    EXPECT_EQ(four.rows, (vector<library::ImportRow>{{"表情", "😀", "c"}}));
  } else {
    EXPECT_EQ(four.warning, library::kGarbled);
  }
  // C4 E3 alone is 你, but the stray FF makes the whole text fail: the converter gives nothing and
  // not the part it could read.
  EXPECT_EQ(library::national_to_utf8("\xC4\xE3\xFF"), std::nullopt) << "a byte GBK has no place for";
  EXPECT_EQ(library::national_to_utf8("\xC4\xE3\xBA\xC3"), "你好");
}

// What the boxes showed, answered as the test says.
struct Boxes {
  // `call` is a static function with no object to reach, so what it records and what it answers
  // are static as well. The constructor empties `shown` but leaves `answer` as the last test set
  // it; a test that depends on the answer sets it itself.
  static inline vector<string> shown;
  static inline int answer = panel::box::kAnswerYes;
  static int call(std::string_view text, std::string_view caption, uint32_t style) {
    shown.push_back(string(caption) + "|" + std::to_string(style) + "|" + string(text));
    return answer;
  }
  // Swaps the box routine in when the object is made and keeps the one before, which the
  // destructor puts back. Boxes raised while the object lives are recorded and not put on the
  // screen.
  panel::MessageBoxCall before = panel::PANEL_MESSAGE_BOX.exchange(call);
  Boxes() { shown.clear(); }
  ~Boxes() { panel::PANEL_MESSAGE_BOX.store(before); }
};

// The dialog and the toast write to one list, so a comparison checks their order as well as their
// text. An empty `chosen` stands for a cancelled dialog. The routines hold a pointer to this
// object, so it must outlive them.
struct Recorded {
  vector<string> seen;
  std::optional<string> chosen;
  library::FileDialog dialog() {
    return [this](bool save, std::string_view name) {
      seen.push_back(string(save ? "save " : "open ") + string(name));
      return chosen;
    };
  }
  std::function<void(std::string_view)> toast() {
    return [this](std::string_view text) { seen.push_back("toast " + string(text)); };
  }
  // The program's own, but for the dialog and the toast.
  library::ExportRoutines export_routines() {
    library::ExportRoutines r = app::export_routines();
    r.file_dialog = dialog();
    r.toast = toast();
    return r;
  }
};

// Start of an expected warning in the form Boxes::call records: caption, style number, then the
// text.
const string kWarn = "Tessavine|" + std::to_string(panel::kWarnBoxStyle) + "|";

TEST(ScriptFiles, ExportStepsOnTheSystem) {
  testing_support::TempDir dir("vel-scripts");
  Boxes boxes;
  const library::PanelModel m = fixtures::tricky_library();
  {
    SCOPED_TRACE("an empty library: a toast, no dialog");
    Recorded rec;
    library::export_scripts_csv(library::PanelModel{}, rec.export_routines());
    EXPECT_EQ(rec.seen, vector<string>{"toast 还没有话术可导出"});
  }
  {
    SCOPED_TRACE("a cancel: silence");
    Recorded rec;
    library::export_scripts_csv(m, rec.export_routines());
    EXPECT_EQ(rec.seen, vector<string>{"save 话术导出.csv"});
    // No file may appear before a path has been chosen.
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
  const fs::path target = dir.path / L"导出.csv";
  {
    SCOPED_TRACE("a file held open by another program: the system's reason, no toast, the file as it was");
    write_bytes(target, "old");
    // Share mode 0 refuses any further open of the file, even from this same process, so the
    // export's write meets ERROR_SHARING_VIOLATION, which is 32.
    HANDLE lock = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    Recorded rec;
    // The dialog hands over paths as UTF-8, so the wide path is narrowed first.
    rec.chosen = vel::narrow(target.native());
    library::export_scripts_csv(m, rec.export_routines());
    // Closed before the content is compared: the open handle would block the test's own reading
    // just as it blocked the export, and the next block writes to the same path.
    CloseHandle(lock);
    EXPECT_EQ(rec.seen, vector<string>{"save 话术导出.csv"});
    EXPECT_EQ(boxes.shown,
              vector<string>{kWarn + "写入文件失败：" + vel::win_error_text(ERROR_SHARING_VIOLATION) + " (32)"});
    EXPECT_EQ(vel::read_whole_file(target).bytes, "old");
  }
  {
    SCOPED_TRACE("written whole, then the count and the path");
    // The warning of the block before is still in the list and would fail the check for no boxes.
    boxes.shown.clear();
    Recorded rec;
    rec.chosen = vel::narrow(target.native());
    library::export_scripts_csv(m, rec.export_routines());
    EXPECT_EQ(rec.seen, (vector<string>{"save 话术导出.csv", "toast 已导出 7 条到 " + *rec.chosen}));
    EXPECT_TRUE(boxes.shown.empty());
    // The target still held "old" when this export began, so equality with the full CSV bytes also
    // shows that it was replaced and not added to.
    EXPECT_EQ(vel::read_whole_file(target).bytes, library::csv_bytes(library::export_rows(m)));
  }
}

TEST(ScriptFiles, ImportStepsOnTheSystem) {
  testing_support::TempDir dir("vel-scripts");
  Boxes boxes;
  const fs::path gbk = dir.path / L"表格.csv";
  // A header line and two rows in GBK. The header is not counted, hence the "2" in the question
  // the box asks.
  write_bytes(gbk, "h\n" + to_gbk("问候,组,售前,您好") + "\n" + to_gbk("退款,组,售后,请稍等"));
  const fs::path garbled = dir.path / L"乱码.csv";
  // The mark declares UTF-8, but C4 needs a following byte from 80 to BF and E3 is outside that
  // range. The text contradicts its own mark and is refused as garbled.
  write_bytes(garbled, "\xEF\xBB\xBFh\n\xC4\xE3,g,c,d");
  // One byte above the limit, and none of it written: the size alone refuses it.
  const fs::path big = dir.path / L"很大.csv";
  {
    HANDLE f = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(library::kImportFileLimit + 1);
    // Moving the pointer past the end and setting the end there gives the file its size without
    // any data being written. The && makes sure the end is set only once the pointer has moved.
    EXPECT_TRUE(SetFilePointerEx(f, size, nullptr, FILE_BEGIN) && SetEndOfFile(f));
    CloseHandle(f);
  }
  struct Case {
    const char* why;
    std::optional<fs::path> chosen;
    int answer;
    vector<string> boxes;
    bool started;
  };
  const string ask = "Tessavine|" + std::to_string(panel::kConfirmBoxStyle) + "|";
  // The refused files are paired with the answer Yes, so when `started` is false there, the file
  // was the reason and not the answer. Only the last two cases get as far as the question, and
  // they differ in nothing but the answer.
  const Case cases[] = {
      {"a cancel: silence", std::nullopt, panel::box::kAnswerYes, {}, false},
      {"a missing file", dir.path / L"没有.csv", panel::box::kAnswerYes, {kWarn + "读取文件失败"}, false},
      {"a garbled file", garbled, panel::box::kAnswerYes, {kWarn + "文件内容疑似乱码（编码异常）"}, false},
      {"a file above 50 MB", big, panel::box::kAnswerYes, {kWarn + "文件过大（超过 50 MB），请拆分后再导入"}, false},
      {"No", gbk, panel::box::kAnswerNo, {ask + "导入 2 条话术到云端？"}, false},
      {"Yes", gbk, panel::box::kAnswerYes, {ask + "导入 2 条话术到云端？"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    boxes.shown.clear();
    Boxes::answer = c.answer;
    Recorded rec;
    if (c.chosen) rec.chosen = vel::narrow(c.chosen->native());
    library::ImportRoutines r = app::import_routines();
    r.file_dialog = rec.dialog();
    r.toast = rec.toast();
    library::ImportRows rows;
    // Takes the place of the real start, so no import is set going, and keeps the rows it was
    // given for the check below.
    r.start = [&](std::optional<int64_t>, library::ImportRows given, library::CategorySnapshot) {
      rec.seen.push_back("start");
      rows = std::move(given);
    };
    library::import_scripts_file(library::PanelModel{}, r);
    EXPECT_EQ(boxes.shown, c.boxes);
    // Each case opens exactly one dialog. The start and then its toast follow only after a Yes; in
    // the other cases the list ends here.
    vector<string> seen{"open "};
    if (c.started) seen.insert(seen.end(), {"start", "toast 正在导入…"});
    EXPECT_EQ(rec.seen, seen);
    if (c.started) {
      EXPECT_EQ(rows, (vector<library::ImportRow>{{"问候", "您好", "售前"}, {"退款", "请稍等", "售后"}}));
    }
  }
}

}  // namespace

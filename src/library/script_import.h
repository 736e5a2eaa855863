// What an import of scripts reads and sends: the file's bytes as text (UTF-8, or the Chinese
// national code page), the check that refuses a wrong decoding, the rows of a CSV or JSON file,
// the category each row goes to, and the worker that creates the rows on the server one by one.
#pragma once
#include <cstdint>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "library/cloud_sync.h"
#include "library/panel_model.h"

namespace library {

// One script to import.
struct ImportRow {
  std::string title;
  std::string content;
  std::string category_name;  // may be empty

  bool operator==(const ImportRow&) const = default;
};

// The rows of an import in one block of bytes: each text after its length in as few bytes as it
// takes, and the title "未命名" that elements without one get as a mark alone. A file of many
// small rows so costs about its own size, where three strings of their own would cost some 100
// bytes a row. Read in order, as a list of ImportRow (copies).
class ImportRows {
 public:
  ImportRows() = default;
  ImportRows(std::initializer_list<ImportRow> rows);
  ImportRows(const std::vector<ImportRow>& rows);  // NOLINT: a list of rows is the same thing

  void push_back(std::string_view title, std::string_view content, std::string_view category_name);
  void push_back(const ImportRow& row) { push_back(row.title, row.content, row.category_name); }
  size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  // The block's own memory, for the checks of what a file may cost.
  size_t bytes() const { return data_.capacity(); }
  // Removes every row whose title is empty; the rest keep their order, and the block gives back
  // what it no longer needs.
  void drop_untitled();

  // One row's texts, pointing into the block.
  struct View {
    std::string_view title, content, category_name;
  };
  class const_iterator {
   public:
    using value_type = ImportRow;
    using difference_type = std::ptrdiff_t;
    const_iterator(const ImportRows* rows, size_t at) : rows_(rows), at_(at) {}
    ImportRow operator*() const;
    const_iterator& operator++();
    bool operator==(const const_iterator&) const = default;

   private:
    const ImportRows* rows_;
    size_t at_;  // the row's first byte in the block
  };
  using iterator = const_iterator;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, data_.size()}; }

  bool operator==(const ImportRows& other) const = default;
  bool operator==(const std::vector<ImportRow>& other) const;

 private:
  // The row that starts at `at`, and where the next one starts.
  View row_at(size_t& at) const;
  std::string data_;
  size_t rows_ = 0;
};

// A file above this is refused before any of it is read.
inline constexpr uint64_t kImportFileLimit = 50ull * 1024 * 1024;

// The warnings of a file that gives nothing to import.
inline constexpr std::string_view kReadFailed = "读取文件失败";
inline constexpr std::string_view kFileTooLarge = "文件过大（超过 50 MB），请拆分后再导入";
inline constexpr std::string_view kBadJson = "JSON 格式不正确";
inline constexpr std::string_view kGarbled = "文件内容疑似乱码（编码异常）";
inline constexpr std::string_view kNoRows = "没有可导入的行";
inline constexpr std::string_view kUntitled = "未命名";

// Bytes in the national code page (GB18030, which reads GBK too) as UTF-8; none when a byte
// sequence is not valid there or the system cannot convert.
using NationalDecoder = std::function<std::optional<std::string>(std::string_view bytes)>;

// The file's text: after a UTF-8 byte-order mark the rest as UTF-8, bad sequences becoming
// U+FFFD; bytes that are valid UTF-8 as they are; anything else through `national`. Every U+FEFF
// at the start goes. None when the national decoding refuses (or there is none).
std::optional<std::string> decode_import_text(std::string_view bytes, const NationalDecoder& national);

// Signs of a wrong decoding or of binary content that normal Chinese text never holds: U+FFFD,
// U+0000, "锟斤", "烫烫" or "屯屯", or more than 3 in 10 code points from the private use area (not
// for a text of fewer than two). Geometric shapes such as ◆ ■ ● are ordinary bullets and pass.
bool is_garbled(std::string_view text);

// A path that, lower-cased, ends with ".json" is read as JSON; every other one as CSV.
bool is_json_path(std::string_view path);

// The rows of a file, or the warning that ends the import there.
struct ImportRead {
  ImportRows rows;
  std::optional<std::string_view> warning;
};

// CSV: every record is checked for garbling (the header too); then from the second record on,
// each with at least 4 cells and a title that is not blank gives a row: title and category name
// (cells 1 and 3) trimmed, content (cell 4) as it is. Read record by record: no more than one
// record's text is held besides the rows.
ImportRead csv_import_rows(std::string_view text);
// JSON: one value and nothing after it but white space, else kBadJson. An object whose
// "templates" is an array gives a row per element: "title" when it is a string, else kUntitled;
// "content" and "cat" when strings, else empty; nothing trimmed. Anything else gives no rows. A
// row whose title or content is garbled refuses the file. Of a member named twice, the last
// counts. Read as a stream: no tree of the value is built.
ImportRead json_import_rows(std::string_view text);
// Removes every row whose title is empty (a title of spaces stays); the rest keep their order.
void drop_untitled_rows(ImportRows& rows);

// An import file's bytes as the system read them, or why there are none.
struct ImportFile {
  std::optional<std::string> bytes;  // none: unreadable, or refused for its size
  bool too_large = false;            // above kImportFileLimit: refused before any byte was read
};

// The whole reading of a chosen file: kFileTooLarge above the limit, decoding, the format by the
// path, the rows, untitled rows dropped, and kNoRows when none is left.
ImportRead read_import_file(std::string_view path, std::string_view bytes, const NationalDecoder& national);

// "导入 N 条话术到云端？"
std::string import_question(size_t rows);
inline constexpr std::string_view kImporting = "正在导入…";
// "导入完成：成功 N 条，失败 M 条"
std::string import_notice(int32_t succeeded, int32_t failed);

// The categories as the user confirmed the import: name and server id of each, in list order.
struct SnapshotCategory {
  std::string name;
  std::optional<int64_t> cloud_id;
};
using CategorySnapshot = std::vector<SnapshotCategory>;
CategorySnapshot category_snapshot(const std::vector<SubCategory>& sub_cats);
// The first category's server id; none when there is no category or the first has none.
std::optional<int64_t> fallback_category(const CategorySnapshot& snapshot);
// The server id a row goes to: that of the first category named exactly `name` (bytes, case
// included), or the fallback when it has none or no category has that name.
std::optional<int64_t> import_category_id(const CategorySnapshot& snapshot, std::optional<int64_t> fallback,
                                          std::string_view name);
// {"category_id", "content", "title"}, the texts as the row holds them.
nlohmann::json import_body(const ImportRow& row, int64_t category_id);

// Sends one POST "/replies" per row, one after another; a row without a category id fails
// without a request, and so does a refused request. Finishes `done`, then posts the counts as one
// notice.
void import_worker(const PanelSyncRoutines& r, uint64_t session, std::optional<int64_t> fallback, ImportRows rows,
                   CategorySnapshot snapshot, const ChangeMark& done);
// Starts the worker on a thread of its own and the resync that follows its end.
void import_on_server(std::optional<int64_t> fallback, ImportRows rows, CategorySnapshot snapshot);

}  // namespace library

// The import's decoding, garble check, row rules, category choice and worker.
#include "library/script_import.h"

#include <array>
#include <cstring>
#include <utility>

#include "cloud/api_envelope.h"
#include "common/json_text.h"
#include "common/text.h"
#include "common/thread.h"
#include "library/script_csv.h"

namespace library {

namespace {

// Turns the bytes of an import file into packed rows, then sends them to the server one by one.
// read_import_file checks the size, decodes, picks the JSON or CSV reader by the path, and drops
// rows with an empty title; a warning ends it early. Both readers fill an ImportRows, which keeps
// its rows in one byte block. import_on_server hands the rows and a category snapshot to a
// detached import_worker, and shares a ChangeMark between that worker and the later resync.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 3> kMojibake = {"锟斤", "烫烫", "屯屯"};

// Loops because a mark can be repeated: text that starts with two of them loses 6 bytes.
std::string_view drop_leading_marks(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The rows of a JSON import read as a stream of events: only the elements of the top object's
// "templates" array become rows, and nothing else of the value is kept.
class TemplatesReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  ImportRows rows;
  bool garbled = false;  // a row of the list read last is garbled

  // Values other than strings arrive as a null pointer, so a number as a title counts as no title.
  bool null() override { return scalar(nullptr); }
  bool boolean(bool) override { return scalar(nullptr); }
  bool number_integer(number_integer_t) override { return scalar(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return scalar(nullptr); }
  bool string(string_t& text) override { return scalar(&text); }
  bool binary(binary_t&) override { return scalar(nullptr); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // Keys at other depths are ignored, so a "title" inside an object nested in an element cannot
  // overwrite the element's own.
  bool key(string_t& name) override {
    if (depth_ == 1) top_key_ = name;
    else if (in_element_ && depth_ == 3) member_ = name;
    return true;
  }
  // Returning false stops the parse, and json_import_rows then answers kBadJson.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Depths: 1 inside the top object, 2 inside the list, 3 inside an element.
  bool scalar(const std::string* text) {
    if (depth_ == 1 && top_object_ && top_key_ == "templates") drop_list();  // a "templates" that is no array
    else if (in_list_ && depth_ == 2) rows.push_back(kUntitled, "", "");
    else if (in_element_ && depth_ == 3) set_member(text);
    return true;
  }
  // The tests use the depth of the container that holds the new value, so depth_ grows after them.
  // A top-level array leaves top_object_ false and yields no rows.
  bool open(bool object) {
    if (depth_ == 0) {
      top_object_ = object;
    } else if (depth_ == 1 && top_object_ && top_key_ == "templates") {
      drop_list();
      // An object under "templates" clears the earlier list and opens none.
      in_list_ = !object;
    } else if (in_list_ && depth_ == 2) {
      // An array in the list counts as one untitled row. Its contents are skipped, as in_element_
      // stays false.
      if (object) begin_element();
      else rows.push_back(kUntitled, "", "");
    } else if (in_element_ && depth_ == 3) {
      set_member(nullptr);
    }
    ++depth_;
    return true;
  }
  bool close() {
    // Lowered first, so the tests see the depth outside the closed container: 2 after an element,
    // 1 after the list.
    --depth_;
    if (in_element_ && depth_ == 2) end_element();
    else if (in_list_ && depth_ == 1) in_list_ = false;
    return true;
  }
  // A later "templates" replaces an earlier one, as the last of a member named twice counts.
  void drop_list() {
    rows = {};
    garbled = false;
    in_list_ = false;
  }
  void begin_element() {
    in_element_ = true;
    // A missing title stays kUntitled and its row is kept, while a title given as "" is dropped
    // later by drop_untitled.
    title_ = kUntitled;
    content_.clear();
    category_.clear();
  }
  void set_member(const std::string* text) {
    if (member_ == "title") title_ = text ? std::string_view(*text) : kUntitled;
    else if (member_ == "content") content_ = text ? *text : std::string();
    else if (member_ == "cat") category_ = text ? *text : std::string();
  }
  void end_element() {
    in_element_ = false;
    // The category is not checked. One garbled row sets the flag, which costs the whole import
    // once the parse is over.
    if (is_garbled(title_) || is_garbled(content_)) garbled = true;
    else rows.push_back(title_, content_, category_);
  }

  int depth_ = 0;
  bool top_object_ = false;
  bool in_list_ = false;
  bool in_element_ = false;
  std::string top_key_, member_;
  std::string title_, content_, category_;
};

}  // namespace

namespace {

// A length in 7-bit groups, the lowest first; every byte but the last has its top bit set.
void put_length(std::string& out, uint64_t n) {
  // 300 is written as 0xAC 0x02: the low seven bits, 44, with the top bit set, then 300 >> 7 = 2.
  while (n >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (n & 0x7F)));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

// The position must stand on a length written by put_length, as the loop stops just at a byte with
// a clear top bit. It is left on the byte after the length.
uint64_t take_length(std::string_view data, size_t& at) {
  uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(data[at++]);
    n |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return n;
  }
}

// The result points into the data, so it lasts until the block changes.
std::string_view take_text(std::string_view data, size_t& at, uint64_t length) {
  const std::string_view text = data.substr(at, length);
  at += length;
  return text;
}

}  // namespace

ImportRows::ImportRows(std::initializer_list<ImportRow> rows) {
  for (const ImportRow& row : rows) push_back(row);
}

ImportRows::ImportRows(const std::vector<ImportRow>& rows) {
  for (const ImportRow& row : rows) push_back(row);
}

// Appends title, content and category, each as a length and its bytes; row_at must read them in
// the same order. A title "ab" gets the length 4, an empty one 0 and kUntitled 1, so the last two
// stay distinct.
void ImportRows::push_back(std::string_view title, std::string_view content, std::string_view category_name) {
  // The title's length is doubled; an odd one marks the title "未命名" with no bytes of its own.
  if (title == kUntitled) {
    put_length(data_, 1);
  } else {
    put_length(data_, static_cast<uint64_t>(title.size()) << 1);
    data_ += title;
  }
  for (const std::string_view text : {content, category_name}) {
    put_length(data_, text.size());
    data_ += text;
  }
  ++rows_;
}

// Decodes the row at the position and moves the position to the next row. The views point into
// data_ and are invalid once it is changed.
ImportRows::View ImportRows::row_at(size_t& at) const {
  View v;
  const uint64_t title = take_length(data_, at);
  v.title = title & 1 ? kUntitled : take_text(data_, at, title >> 1);
  // take_text holds the position by reference, so it starts behind the length that its own
  // argument has just read.
  v.content = take_text(data_, at, take_length(data_, at));
  v.category_name = take_text(data_, at, take_length(data_, at));
  return v;
}

// Works on a copy of the position, so dereferencing twice gives the same row. The strings are
// copies and outlive the block.
ImportRow ImportRows::const_iterator::operator*() const {
  size_t at = at_;
  const View v = rows_->row_at(at);
  return {std::string(v.title), std::string(v.content), std::string(v.category_name)};
}

// Row sizes vary, so the step decodes the row and discards the views.
ImportRows::const_iterator& ImportRows::const_iterator::operator++() {
  rows_->row_at(at_);
  return *this;
}

void ImportRows::drop_untitled() {
  // In place, front to back: a kept row only ever moves towards the start of the block.
  size_t write = 0, read = 0, rows = 0;
  while (read < data_.size()) {
    const size_t begin = read;
    const View v = row_at(read);
    // The kUntitled mark decodes to a title that is not empty, so such rows stay.
    if (v.title.empty()) continue;
    // The two ranges can overlap, hence memmove. With rows of 10, 6 and 8 bytes and the second
    // dropped, the third moves from offset 16 to 10 and the block ends at 18.
    std::memmove(data_.data() + write, data_.data() + begin, read - begin);
    write += read - begin;
    ++rows;
  }
  data_.resize(write);
  data_.shrink_to_fit();
  rows_ = rows;
}

bool ImportRows::operator==(const std::vector<ImportRow>& other) const {
  // Equal counts also keep row_at below from reading past the last row.
  if (other.size() != rows_) return false;
  size_t at = 0;
  for (const ImportRow& row : other) {
    const View v = row_at(at);
    if (v.title != row.title || v.content != row.content || v.category_name != row.category_name) return false;
  }
  return true;
}

// Tries a byte-order mark first, then valid UTF-8, then the national decoder. Bytes with a mark
// are taken as UTF-8 even when damaged. None comes back if the decoder is unset or refuses the
// bytes.
std::optional<std::string> decode_import_text(std::string_view bytes, const NationalDecoder& national) {
  std::string text;
  if (bytes.starts_with(kByteOrderMark)) {
    text = vel::utf8_lossy(bytes.substr(kByteOrderMark.size()));
  } else if (vel::is_valid_utf8(bytes)) {
    text = bytes;
  } else {
    std::optional<std::string> decoded = national ? national(bytes) : std::nullopt;
    if (!decoded) return std::nullopt;
    text = std::move(*decoded);
  }
  const std::string_view rest = drop_leading_marks(text);
  return rest.size() == text.size() ? text : std::string(rest);
}

bool is_garbled(std::string_view text) {
  // U+FFFD, the replacement character, shows that bytes were already lost in a conversion; a zero
  // byte is not expected in text.
  if (text.find("\xEF\xBF\xBD") != std::string_view::npos || text.find('\0') != std::string_view::npos) return true;
  for (const std::string_view sign : kMojibake)
    if (text.find(sign) != std::string_view::npos) return true;
  size_t points = 0, private_use = 0;
  for (size_t pos = 0; pos < text.size();) {
    const std::optional<char32_t> c = vel::next_code_point(text, pos);
    if (!c) return true;  // not text at all
    ++points;
    if (*c >= 0xE000 && *c <= 0xF8FF) ++private_use;
  }
  // More than three tenths must be private-use characters: 3 of 10 pass, 4 of 10 are garbled. A
  // single character is not judged by this ratio.
  return points >= 2 && private_use * 10 > points * 3;
}

bool is_json_path(std::string_view path) { return vel::ascii_lower(path).ends_with(".json"); }

// Builds the rows during the scan, so no more than one record is held besides them. Blank records
// are skipped and do not count as the header.
ImportRead csv_import_rows(std::string_view text) {
  ImportRead read;
  bool garbled = false;
  // The record being read: its cells joined by a space (for the garble check), its first four
  // cells, how many it has, and whether one of them is not blank.
  std::string joined;
  std::array<std::string, 4> first;
  size_t cells = 0;
  bool blank = true;
  bool header = true;
  scan_csv(
      text,
      [&](std::string& cell) {
        // Once a record is garbled the scan runs on to the end, but nothing more is collected.
        if (garbled) return;
        if (cells > 0) joined.push_back(' ');
        joined += cell;
        if (blank && !vel::trim_unicode(cell).empty()) blank = false;
        // Must follow the lines above, which still read the cell that is moved away here.
        if (cells < first.size()) first[cells] = std::move(cell);
        ++cells;
      },
      [&] {
        if (!garbled && !blank) {
          if (is_garbled(joined)) {
            garbled = true;
          } else if (!std::exchange(header, false) && cells >= 4) {
            const std::string_view title = vel::trim_unicode(first[0]);
            // Follows the export's columns: title, group, category, content. The group is not
            // used, and the content keeps its outer blanks.
            if (!title.empty()) read.rows.push_back(title, first[3], vel::trim_unicode(first[2]));
          }
        }
        joined.clear();
        for (std::string& c : first) c.clear();
        cells = 0;
        blank = true;
      });
  // Rows collected before the garbled record are discarded too, so a file is never imported in
  // part.
  if (garbled) return {{}, kGarbled};
  return read;
}

ImportRead json_import_rows(std::string_view text) {
  TemplatesReader reader;
  // A syntax error outranks garbled text, as the flag is looked at after a complete parse.
  if (!vel::sax_parse_json(text, reader)) return {{}, kBadJson};
  if (reader.garbled) return {{}, kGarbled};
  return {std::move(reader.rows), std::nullopt};
}

void drop_untitled_rows(ImportRows& rows) { rows.drop_untitled(); }

ImportRead read_import_file(std::string_view path, std::string_view bytes, const NationalDecoder& national) {
  // Checked before decoding, which would copy the whole text.
  if (bytes.size() > kImportFileLimit) return {{}, kFileTooLarge};
  const std::optional<std::string> text = decode_import_text(bytes, national);
  if (!text) return {{}, kGarbled};
  ImportRead read = is_json_path(path) ? json_import_rows(*text) : csv_import_rows(*text);
  if (read.warning) return read;
  drop_untitled_rows(read.rows);
  // Set after the untitled rows are gone, so a file with nothing but empty titles also gets this
  // warning.
  if (read.rows.empty()) read.warning = kNoRows;
  return read;
}

std::string import_question(size_t rows) { return "导入 " + std::to_string(rows) + " 条话术到云端？"; }

std::string import_notice(int32_t succeeded, int32_t failed) {
  return "导入完成：成功 " + std::to_string(succeeded) + " 条，失败 " + std::to_string(failed) + " 条";
}

// Keeps the list's order, on which both the fallback and the choice among equal names depend.
CategorySnapshot category_snapshot(const std::vector<SubCategory>& sub_cats) {
  CategorySnapshot snapshot;
  snapshot.reserve(sub_cats.size());
  for (const SubCategory& c : sub_cats) snapshot.push_back({c.name, c._cloudId});
  return snapshot;
}

// The first category's id, which is none when that category has no server id; later ones are not
// tried.
std::optional<int64_t> fallback_category(const CategorySnapshot& snapshot) {
  return snapshot.empty() ? std::nullopt : snapshot.front().cloud_id;
}

std::optional<int64_t> import_category_id(const CategorySnapshot& snapshot, std::optional<int64_t> fallback,
                                          std::string_view name) {
  // The first category of that name decides, even without a server id: the fallback is then used
  // and a second one of the same name is not looked at.
  for (const SnapshotCategory& c : snapshot)
    if (c.name == name) return c.cloud_id ? c.cloud_id : fallback;
  return fallback;
}

nlohmann::json import_body(const ImportRow& row, int64_t category_id) {
  return {{"category_id", category_id}, {"content", row.content}, {"title", row.title}};
}

// Sends one request after another and goes on after a failure, so the two counts add up to the
// number of rows.
void import_worker(const PanelSyncRoutines& r, uint64_t session, std::optional<int64_t> fallback, ImportRows rows,
                   CategorySnapshot snapshot, const ChangeMark& done) {
  int32_t succeeded = 0, failed = 0;
  {
    // Lives in its own block, so it is destroyed before the closing notice is posted.
    FinishOnExit finished{done};
    for (const ImportRow& row : rows) {
      const std::optional<int64_t> category = import_category_id(snapshot, fallback, row.category_name);
      // A row without a category counts as failed and sends no request.
      if (category && r.request && r.request("POST", "/replies", import_body(row, *category)).ok)
        ++succeeded;
      else
        ++failed;
    }
  }
  if (r.post) r.post(PanelMsg{PanelMsg::Notice{import_notice(succeeded, failed)}, session});
}

void import_on_server(std::optional<int64_t> fallback, ImportRows rows, CategorySnapshot snapshot) {
  // Created before the thread starts, so the worker and resync_later hold the same mark.
  const ChangeMark mark = ChangeMark::pending();
  // The captures are evaluated on the calling thread, which fixes the session number at the start
  // of the import. The lambda is mutable so that the rows and the snapshot can be moved on.
  vel::start_detached("script import", [r = panel_sync_routines(), session = session_number(), fallback,
                                        rows = std::move(rows), snapshot = std::move(snapshot), mark]() mutable {
    import_worker(r, session, fallback, std::move(rows), std::move(snapshot), mark);
  });
  resync_later(mark);
}

}  // namespace library

// The import's decoding, garble check, row rules, category choice and worker.
#include "library/script_import.h"

#include <array>

#include "common/json_text.h"
#include "common/text.h"
#include "common/thread.h"
#include "library/script_csv.h"

namespace library {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 3> kMojibake = {"锟斤", "烫烫", "屯屯"};

std::string_view drop_leading_marks(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string string_member(const nlohmann::json& element, const char* key, std::string_view otherwise) {
  if (element.is_object()) {
    const auto it = element.find(key);
    if (it != element.end() && it->is_string()) return it->get<std::string>();
  }
  return std::string(otherwise);
}

}  // namespace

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
  return points >= 2 && private_use * 10 > points * 3;
}

bool is_json_path(std::string_view path) { return vel::ascii_lower(path).ends_with(".json"); }

ImportRead csv_import_rows(std::string_view text) {
  const std::vector<CsvRecord> records = parse_csv_records(text);
  std::string joined;
  for (const CsvRecord& record : records) {
    joined.clear();
    for (size_t i = 0; i < record.size(); ++i) {
      if (i > 0) joined.push_back(' ');
      joined += record[i];
    }
    if (is_garbled(joined)) return {{}, kGarbled};
  }
  ImportRead read;
  for (size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& r = records[i];
    if (r.size() < 4) continue;
    const std::string_view title = vel::trim_unicode(r[0]);
    if (title.empty()) continue;
    read.rows.push_back({std::string(title), r[3], std::string(vel::trim_unicode(r[2]))});
  }
  return read;
}

ImportRead json_import_rows(std::string_view text) {
  const std::optional<nlohmann::json> doc = vel::parse_json(text);
  if (!doc) return {{}, kBadJson};
  ImportRead read;
  if (!doc->is_object()) return read;
  const auto list = doc->find("templates");
  if (list == doc->end() || !list->is_array()) return read;
  for (const nlohmann::json& element : *list) {
    ImportRow row{string_member(element, "title", kUntitled), string_member(element, "content", ""),
                  string_member(element, "cat", "")};
    if (is_garbled(row.title) || is_garbled(row.content)) return {{}, kGarbled};
    read.rows.push_back(std::move(row));
  }
  return read;
}

void drop_untitled_rows(std::vector<ImportRow>& rows) {
  std::erase_if(rows, [](const ImportRow& row) { return row.title.empty(); });
}

ImportRead read_import_file(std::string_view path, std::string_view bytes, const NationalDecoder& national) {
  const std::optional<std::string> text = decode_import_text(bytes, national);
  if (!text) return {{}, kGarbled};
  ImportRead read = is_json_path(path) ? json_import_rows(*text) : csv_import_rows(*text);
  if (read.warning) return read;
  drop_untitled_rows(read.rows);
  if (read.rows.empty()) read.warning = kNoRows;
  return read;
}

std::string import_question(size_t rows) { return "导入 " + std::to_string(rows) + " 条话术到云端？"; }

std::string import_notice(int32_t succeeded, int32_t failed) {
  return "导入完成：成功 " + std::to_string(succeeded) + " 条，失败 " + std::to_string(failed) + " 条";
}

CategorySnapshot category_snapshot(const std::vector<SubCategory>& sub_cats) {
  CategorySnapshot snapshot;
  snapshot.reserve(sub_cats.size());
  for (const SubCategory& c : sub_cats) snapshot.push_back({c.name, c._cloudId});
  return snapshot;
}

std::optional<int64_t> fallback_category(const CategorySnapshot& snapshot) {
  return snapshot.empty() ? std::nullopt : snapshot.front().cloud_id;
}

std::optional<int64_t> import_category_id(const CategorySnapshot& snapshot, std::optional<int64_t> fallback,
                                          std::string_view name) {
  for (const SnapshotCategory& c : snapshot)
    if (c.name == name) return c.cloud_id ? c.cloud_id : fallback;
  return fallback;
}

nlohmann::json import_body(const ImportRow& row, int64_t category_id) {
  return {{"category_id", category_id}, {"content", row.content}, {"title", row.title}};
}

void import_worker(const PanelSyncRoutines& r, uint64_t session, std::optional<int64_t> fallback,
                   std::vector<ImportRow> rows, CategorySnapshot snapshot, const ChangeMark& done) {
  int32_t succeeded = 0, failed = 0;
  {
    FinishOnExit finished{done};
    for (const ImportRow& row : rows) {
      const std::optional<int64_t> category = import_category_id(snapshot, fallback, row.category_name);
      if (category && r.request && r.request("POST", "/replies", import_body(row, *category)).ok)
        ++succeeded;
      else
        ++failed;
    }
  }
  if (r.post) r.post(PanelMsg{PanelMsg::Notice{import_notice(succeeded, failed)}, session});
}

void import_on_server(std::optional<int64_t> fallback, std::vector<ImportRow> rows, CategorySnapshot snapshot) {
  const ChangeMark mark = ChangeMark::pending();
  vel::start_detached("script import", [r = panel_sync_routines(), session = session_number(), fallback,
                                        rows = std::move(rows), snapshot = std::move(snapshot), mark]() mutable {
    import_worker(r, session, fallback, std::move(rows), std::move(snapshot), mark);
  });
  resync_later(mark);
}

}  // namespace library

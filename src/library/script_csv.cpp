// The export's rows and bytes, and the CSV record reader.
#include "library/script_csv.h"

#include "common/text.h"

namespace library {

namespace {

// Converts the panel's model to rows, rows to CSV bytes, and CSV text back to records. export_rows
// resolves a script's category and group by id, and csv_bytes quotes the cells through
// append_cell. parse_csv_records leaves the reading to scan_csv and collects what its two
// callbacks deliver.
const SubCategory* category_of(const PanelModel& model, std::string_view id) {
  for (const SubCategory& c : model.sub_cats)
    if (c.id == id) return &c;
  return nullptr;
}

// The null check lets export_rows pass on the result of category_of unchecked.
std::string group_name(const PanelModel& model, const SubCategory* category) {
  if (!category || category->parentId.empty()) return {};
  for (const NavGroup& g : model.groups)
    if (g.id == category->parentId) return g.name;
  return {};
}

// Quoting without exception spares a test for commas and line breaks: say "hi" becomes "say
// ""hi""".
void append_cell(std::string& out, std::string_view cell) {
  out.push_back('"');
  for (const char ch : cell) {
    if (ch == '"') out.push_back('"');
    out.push_back(ch);
  }
  out.push_back('"');
}

bool blank(const CsvRecord& record) {
  for (const std::string& cell : record)
    if (!vel::trim_unicode(cell).empty()) return false;
  return true;
}

}  // namespace

std::vector<CsvRecord> export_rows(const PanelModel& model) {
  std::vector<CsvRecord> rows;
  rows.reserve(model.templates.size() + 1);
  rows.emplace_back(std::begin(kExportHeader), std::end(kExportHeader));
  for (const ReplyTemplate& t : model.templates) {
    const SubCategory* category = category_of(model, t.subCat);
    rows.push_back({t.title, group_name(model, category), category ? category->name : std::string(), t.content,
                    t.fav ? "是" : "否"});
  }
  return rows;
}

std::string csv_bytes(const std::vector<CsvRecord>& rows) {
  std::string out = "\xEF\xBB\xBF";
  for (const CsvRecord& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out.push_back(',');
      append_cell(out, row[i]);
    }
    out += "\r\n";
  }
  return out;
}

std::vector<CsvRecord> parse_csv_records(std::string_view s) {
  std::vector<CsvRecord> records;
  CsvRecord record;
  scan_csv(
      s, [&](std::string& cell) { record.push_back(std::move(cell)); },
      [&] {
        // Text that ends in a line break makes scan_csv report one more record with a single empty
        // cell; this test drops it.
        if (!blank(record)) records.push_back(std::move(record));
        // Needed after the move too, which leaves the record's contents unspecified.
        record.clear();
      });
  return records;
}

}  // namespace library

// The scripts as spreadsheet rows and back: the export's five cells per script, the CSV bytes the
// export writes, and the records of a CSV text, read in one pass so that quoted cells keep their
// commas and line breaks.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "library/panel_model.h"

namespace library {

using CsvRecord = std::vector<std::string>;

inline constexpr std::string_view kExportHeader[] = {"标题", "一级导航", "二级分类", "内容", "收藏"};

// The header, then one row per script of the whole library in list order, whatever the panel
// shows: title; the name of the group of its category (empty without a category with that id,
// without a parent, or without a group of that id); the name of its category (the first with
// that id, empty without one); the content as held; "是" for a favourite, else "否".
std::vector<CsvRecord> export_rows(const PanelModel& model);

// The file's bytes: the UTF-8 byte-order mark, then every row's cells, each in double quotes with
// inner quotes doubled and nothing else changed, joined by "," and ended by CR LF (the last row
// too).
std::string csv_bytes(const std::vector<CsvRecord>& rows);

// The records of a CSV text (UTF-8), cells untrimmed. Inside quotes "" is one quote and every
// other character, a comma or a line break too, joins the cell; outside quotes a quote opens
// quoting (mid-cell too, the quote itself dropped), a comma ends the cell, and CR, LF or CR LF
// ends the record. A record whose cells are all blank once trimmed vanishes; a quote never
// closed runs to the end of the text.
std::vector<CsvRecord> parse_csv_records(std::string_view text);

// The same reading as a scan, for readers that keep only part of each record: `cell` gets each
// cell's text as it ends (and may take it), `record` is called after the last cell of every
// record, blank ones included. Only the cell being read is held.
template <typename Cell, typename Record>
void scan_csv(std::string_view s, Cell&& cell, Record&& record) {
  std::string text;
  bool quoted = false;
  const auto end_cell = [&] {
    cell(text);
    text.clear();
  };
  // The marks are ASCII and no byte of a longer UTF-8 sequence is, so the text is scanned by bytes.
  for (size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (quoted) {
      if (ch != '"') {
        text.push_back(ch);
      } else if (i + 1 < s.size() && s[i + 1] == '"') {
        text.push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      end_cell();
    } else if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      end_cell();
      record();
    } else {
      text.push_back(ch);
    }
  }
  end_cell();
  record();
}

}  // namespace library

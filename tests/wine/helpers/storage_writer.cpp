// Saves the data document at the given path over and over, alternating two large texts, until
// it is killed: the storage tests end it at random moments and then read what is left. With
// "panel" after the path it saves as the native panel does, two libraries of 5,000 replies
// whose first titles are "A" and "B".
#include <windows.h>

#include <string>

#include "library/panel_data_file.h"
#include "storage/local_files.h"

namespace {

std::string text_of(char mark) {
  std::string text = "{\"schema\":3,\"mark\":\"";
  text.push_back(mark);
  text += "\",\"replies\":[";
  for (int i = 0; i < 20000; ++i) text += std::string(i ? "," : "") + "\"话术内容 " + std::to_string(i) + "\"";
  return text + "]}";
}

std::string library_of(char mark) {
  std::vector<library::ReplyTemplate> scripts;
  for (int i = 0; i < 5000; ++i) {
    scripts.push_back({"srv_" + std::to_string(i), i, i ? "话术 " + std::to_string(i) : std::string(1, mark),
                       "您好，这是第 " + std::to_string(i) + " 条回复。\n请稍候。", "cat_1", i % 7 == 0});
  }
  return library::panel_document_text({{"cat_1", "group_work", "售后", 1}}, scripts);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path data(argv[1]);
  if (argc > 2 && std::wstring(argv[2]) == L"panel") {
    const std::string texts[2] = {library_of('A'), library_of('B')};
    for (unsigned i = 0;; ++i)
      if (!library::write_panel_data_file(data, texts[i % 2])) return 3;
  }
  const std::string texts[2] = {text_of('A'), text_of('B')};
  for (unsigned i = 0;; ++i) {
    if (auto err = storage::save_data_file(data, texts[i % 2])) return 3;
  }
}

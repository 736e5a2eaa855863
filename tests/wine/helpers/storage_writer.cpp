// Saves the data document at the given path over and over, alternating two large texts, until
// it is killed: the storage tests end it at random moments and then read what is left.
#include <windows.h>

#include <string>

#include "storage/local_files.h"

namespace {

std::string text_of(char mark) {
  std::string text = "{\"schema\":3,\"mark\":\"";
  text.push_back(mark);
  text += "\",\"replies\":[";
  for (int i = 0; i < 20000; ++i) text += std::string(i ? "," : "") + "\"话术内容 " + std::to_string(i) + "\"";
  return text + "]}";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path data(argv[1]);
  const std::string texts[2] = {text_of('A'), text_of('B')};
  for (unsigned i = 0;; ++i) {
    if (auto err = storage::save_data_file(data, texts[i % 2])) return 3;
  }
}

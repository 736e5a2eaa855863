// The native panel's notices about saving its data file.
#include "library/panel_save_notice.h"

#include <string_view>

namespace library {

std::string save_failure_notice(const SaveOutcome& outcome) {
  switch (outcome.trouble) {
    case SaveTrouble::DiskFull: return "本地保存失败：磁盘已满，改动暂未存到本机";
    case SaveTrouble::Refused: return "本地保存失败：数据文件夹拒绝写入，改动暂未存到本机";
    case SaveTrouble::ReadOnlyFile: return "本地保存失败：数据文件是只读的，改动暂未存到本机";
    case SaveTrouble::None:
    case SaveTrouble::Other: break;
  }
  // The system's sentence without its closing full stop, since the notice goes on after it.
  std::string reason = outcome.system_text;
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (reason.ends_with("。")) reason.resize(reason.size() - std::string_view("。").size());
  if (reason.empty()) reason = "原因不明";
  return "本地保存失败：" + reason + "，改动暂未存到本机";
}

std::optional<std::string> SaveNotices::after(const SaveOutcome& outcome) {
  const bool failed = !outcome;
  if (failed == failing) return std::nullopt;
  failing = failed;
  if (failed) return save_failure_notice(outcome);
  return std::string(kSaveWorksAgain);
}

}  // namespace library

// How the native panel tells the user about saving its data file: one notice when saves start to
// fail, with the reason in the panel's words, and one when a save works again; nothing for the
// saves in between.
#pragma once
#include <optional>
#include <string>

namespace library {

// Why a save did not reach the disk.
enum class SaveTrouble { None, DiskFull, Refused, ReadOnlyFile, Other };

struct SaveOutcome {
  SaveTrouble trouble = SaveTrouble::None;
  std::string system_text;  // the system's words for a failure of kind Other

  explicit operator bool() const { return trouble == SaveTrouble::None; }
};

inline constexpr const char* kSaveWorksAgain = "本地保存已恢复";

// The notice of the first failure of a run.
std::string save_failure_notice(const SaveOutcome& outcome);

// The run of failed saves the panel is in. `after` gives the toast for one save's outcome: the
// first failure of a run, or the first success after one; nothing otherwise.
struct SaveNotices {
  bool failing = false;
  std::optional<std::string> after(const SaveOutcome& outcome);
};

}  // namespace library

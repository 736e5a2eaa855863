// The native panel's data file on a real file system: saving and reading at the program's
// application-data path, a file another program holds or a save that cannot reach the disk for
// another reason, and a writer killed mid-save.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "common/file.h"
#include "common/text_win.h"
#include "library/panel_data_file.h"
#include "storage/local_files.h"
#include "wine/capture.h"
#include "wine/killed_writer.h"
#include "wine/shell_fixture.h"

namespace {

namespace fs = std::filesystem;
using library::PanelData;
using library::ReplyTemplate;
using library::SubCategory;

// Saves panel models through the library and checks both the raw bytes on disk and the rows read
// back. The byte helpers bypass the library's own reading and writing, so a test sees what really
// lies in the files. One test works in the real application-data folder, where DataFolderGuard
// must be built before the first save; the others use temporary folders. Failures come from held
// handles, a write fault, obstacles in the file system and a helper process that is killed while
// saving.
void write_bytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// No value means the file could not be opened, whether missing or held by another program; an
// empty file gives an empty string. Binary mode keeps line ends as they are, so texts compare byte
// for byte.
std::optional<std::string> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Files {
  // data must stay first: members are initialised in the order of declaration, and panel_tmp is
  // computed from it.
  fs::path data, tmp, bak, panel_tmp;
  explicit Files(const fs::path& dir)
      : data(dir / "velmarinth-data.json"),
        tmp(dir / "velmarinth-data.json.tmp"),
        bak(dir / "velmarinth-data.json.bak"),
        panel_tmp(library::panel_temp_path(data)) {}
};

// The rows carry a line break, quotes, a backslash, a missing number and an empty category, so a
// round trip depends on correct escaping and on keeping absent values absent.
library::PanelModel sample_model() {
  library::PanelModel m;
  library::set_panel_model(m,
                           {{"srv_1", 1, "问候", "您好\n在的", "cat_1", true},
                            {"local_17", std::nullopt, "\"引号\"", "a\\b", "", false}},
                           {{"cat_1", "group_work", "售前", 1}}, library::default_nav_groups());
  return m;
}

// The real application-data folder of this prefix, put back as it was afterwards.
struct DataFolderGuard {
  fs::path dir;
  // No bytes stands for a file that did not exist; the destructor then only removes what the test
  // left there.
  std::vector<std::pair<fs::path, std::optional<std::string>>> saved;
  explicit DataFolderGuard(shell::App& app) : dir(*storage::app_data_folder(app)) {
    const Files f(dir);
    for (const fs::path& p : {f.data, f.tmp, f.bak, f.panel_tmp}) {
      saved.emplace_back(p, read_bytes(p));
      std::error_code ec;
      // Removing the files lets the test begin like a first run.
      fs::remove(p, ec);
    }
  }
  ~DataFolderGuard() {
    for (auto& [p, bytes] : saved) {
      std::error_code ec;
      fs::remove(p, ec);
      if (bytes) write_bytes(p, *bytes);
    }
  }
};

TEST(PanelDataFile, SaveAndReadAtTheApplicationDataPath) {
  testing_support::LoopThread loop;
  DataFolderGuard guard(*loop.app);
  const Files f(guard.dir);
  ASSERT_TRUE(f.data.native().ends_with(L"\\com.velmarinth.desktop\\velmarinth-data.json")) << vel::narrow(f.data.native());

  // The first run: no file, nothing read.
  EXPECT_TRUE(library::read_panel_data(loop.app).empty());

  const library::PanelModel model = sample_model();
  const auto unix_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  const int64_t before = unix_ms();
  library::save_panel_data(loop.app, model);
  const int64_t after = unix_ms();
  // The document carries the time of its save, by which the web pages tell it from their cache.
  const std::optional<std::string> saved = read_bytes(f.data);
  ASSERT_TRUE(saved);
  // A missing stamp reads as 0, which lies before the save and fails the range check.
  const int64_t stamped = nlohmann::json::parse(*saved).value("updatedAt", int64_t{0});
  EXPECT_TRUE(stamped >= before && stamped <= after) << stamped;
  // Building the document again with the stamp just read must give the same bytes, so the text
  // depends on nothing but rows and time.
  EXPECT_EQ(*saved, library::panel_document_text(model.sub_cats, model.templates, stamped));
  for (const fs::path& p : {f.tmp, f.bak, f.panel_tmp}) EXPECT_FALSE(fs::exists(p)) << p;

  // A panel made over the saved file shows its rows.
  library::PanelModel fresh;
  library::apply_panel_data(fresh, library::read_panel_data(loop.app));
  EXPECT_EQ(fresh.templates, model.templates);
  EXPECT_EQ(fresh.sub_cats, model.sub_cats);
  // visible holds indexes into templates; both rows are shown.
  EXPECT_EQ(fresh.visible, (std::vector<size_t>{0, 1}));

  // A second save replaces the whole document.
  library::PanelModel fewer = model;
  library::remove_template(fewer, "srv_1");
  library::save_panel_data(loop.app, fewer);
  EXPECT_EQ(library::read_panel_data(loop.app).templates, fewer.templates);

  // Without the application there is no file to read or write.
  library::save_panel_data(nullptr, model);
  // Still the shorter list: had the save without an application written anything, the full model
  // would be back.
  EXPECT_EQ(library::read_panel_data(loop.app).templates, fewer.templates);
  EXPECT_TRUE(library::read_panel_data(nullptr).empty());
}

TEST(PanelDataFile, AFileThatCannotBeReplacedIsLeftWhole) {
  testing_support::TempDir dir("vel-panel-file");
  const Files f(dir.path);
  const library::PanelModel model = sample_model();
  const std::string old_text = library::panel_document_text(model.sub_cats, model.templates);
  // An empty library, so a replacement that wrongly went through could not be mistaken for the old
  // text.
  const std::string new_text = library::panel_document_text({}, {});
  ASSERT_TRUE(library::write_panel_data_file(f.data, old_text));
  // The web side's siblings, which the panel never touches.
  write_bytes(f.tmp, "web temporary");
  write_bytes(f.bak, "web backup");

  struct Case {
    const char* why;
    // Returns an open handle, which the loop closes.
    std::function<HANDLE()> hold;  // what another program does meanwhile
  };
  const Case cases[] = {
      {"held without sharing",
       [&] { return CreateFileW(f.data.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr); }},
      {"held for reading only",
       [&] { return CreateFileW(f.data.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); }},
      {"the panel's temporary file held",
       [&] {
         // OPEN_EXISTING needs the file to be there already.
         write_bytes(f.panel_tmp, "x");
         return CreateFileW(f.panel_tmp.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    HANDLE h = c.hold();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(library::write_panel_data_file(f.data, new_text));
    // Closed before reading back, since a handle without sharing would shut out read_bytes as
    // well.
    CloseHandle(h);
    EXPECT_EQ(read_bytes(f.data), old_text);
    EXPECT_EQ(library::read_panel_data_file(f.data).templates, model.templates);
    EXPECT_EQ(read_bytes(f.tmp), "web temporary");
    EXPECT_EQ(read_bytes(f.bak), "web backup");
    std::error_code ec;
    // The last case made this file itself; left there, it would fail the checks for leftovers
    // below.
    fs::remove(f.panel_tmp, ec);
  }

  // Saves that cannot reach the disk say why, and leave no temporary file.
  struct Refusal {
    const char* why;
    // cause sets up the obstacle and end clears it; they run as a pair around one save.
    std::function<void()> cause, end;
    library::SaveTrouble trouble;
  };
  const Refusal refusals[] = {
      {"the disk fills up", [] { vel::set_write_fault(vel::WriteFault{100, ERROR_DISK_FULL}); },
       [] { vel::set_write_fault(std::nullopt); }, library::SaveTrouble::DiskFull},
      {"a folder in the way of the temporary file", [&] { fs::create_directory(f.panel_tmp); },
       [&] { fs::remove(f.panel_tmp); }, library::SaveTrouble::Refused},
      {"a read-only file", [&] { ASSERT_TRUE(SetFileAttributesW(f.data.c_str(), FILE_ATTRIBUTE_READONLY)); },
       [&] { SetFileAttributesW(f.data.c_str(), FILE_ATTRIBUTE_NORMAL); }, library::SaveTrouble::ReadOnlyFile},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.why);
    r.cause();
    const library::SaveOutcome outcome = library::write_panel_data_file(f.data, new_text);
    // Checked before end(), which in one case deletes this very path. A directory stands there in
    // that case, so the test asks for a regular file and not for mere existence.
    EXPECT_FALSE(fs::is_regular_file(f.panel_tmp)) << "a temporary file was left behind";
    // Cleared before the checks, so that neither the write fault nor the read-only mark reaches
    // the next case.
    r.end();
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.trouble, r.trouble) << outcome.system_text;
    EXPECT_EQ(read_bytes(f.data), old_text);
  }

  // Once free, the next save goes through.
  EXPECT_TRUE(library::write_panel_data_file(f.data, new_text));
  EXPECT_EQ(read_bytes(f.data), new_text);
  EXPECT_FALSE(fs::exists(f.panel_tmp));
  EXPECT_EQ(read_bytes(f.tmp), "web temporary");
  EXPECT_EQ(read_bytes(f.bak), "web backup");
}

// The helper program is expected in the same folder as the test executable.
fs::path helper_exe(const char* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / name;
}

TEST(PanelDataFile, AWriterKilledAtAnyMomentLeavesTheOldLibraryOrTheNew) {
  testing_support::TempDir dir("vel-panel-file");
  const Files f(dir.path);
  const library::PanelModel first = sample_model();
  ASSERT_TRUE(library::write_panel_data_file(f.data, library::panel_document_text(first.sub_cats, first.templates)));
  const fs::path exe = helper_exe(VEL_STORAGE_WRITER_EXE);
  ASSERT_TRUE(fs::exists(exe)) << exe;

  // The fixed seed repeats the same delays on each run, though where in a save the kill lands
  // still depends on the machine.
  std::mt19937 random(4242);
  // Added to 300 ms below: a draw of 120 kills the writer after 420 ms, and the range is 300 to
  // 600 ms.
  std::uniform_int_distribution<int> wait_ms(0, 300);
  int saw_new = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The process start alone takes 150 ms or more here.
    const testing_support::KilledWriter run =
        testing_support::run_and_kill(exe, L"\"" + f.data.wstring() + L"\" panel", 300 + wait_ms(random));
    ASSERT_TRUE(run.started) << "error " << run.start_error;
    // Any other code would mean that the process ended by itself and the round tested no kill.
    ASSERT_EQ(run.exit_code, 9u) << "the writer must still have been saving";

    const PanelData data = library::read_panel_data_file(f.data);
    // The old library, whole, is a valid outcome. The file is not reset between rounds, so once a
    // save went through, later rounds start from the writer's library and count as new as well.
    if (data.templates == first.templates) continue;
    ++saw_new;
    // Stops the test here because the lines below index into the list. Ids run up to srv_4999, so
    // a full list ends with that row.
    ASSERT_EQ(data.templates.size(), 5000u) << "a partial library";
    EXPECT_TRUE(data.templates[0].title == "A" || data.templates[0].title == "B") << data.templates[0].title;
    EXPECT_EQ(data.templates.back().id, "srv_4999");
    EXPECT_EQ(data.sub_cats.size(), 1u);
  }
  EXPECT_GT(saw_new, 0) << "the writer never finished a save: the kills tested nothing";
}

}  // namespace

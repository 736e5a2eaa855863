// The data document's files on a real file system: the cycle of saves and loads with the
// temporary file and the backup, failures at each step, a disk that fills up, and a writer
// killed mid-save.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "shell/commands.h"
#include "storage/storage_commands.h"
#include "storage/local_files.h"
#include "common/file.h"
#include "common/text_win.h"
#include "wine/capture.h"
#include "wine/killed_writer.h"
#include "session/auth_state.h"
#include "wine/shell_fixture.h"

namespace {

namespace fs = std::filesystem;


void write_bytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Holds a file open with the given sharing, as another program might.
struct Blocker {
  HANDLE h;
  Blocker(const fs::path& p, DWORD share)
      : h(CreateFileW(p.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Blocker() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
};

struct Files {
  fs::path data, tmp, bak;
  explicit Files(const fs::path& dir)
      : data(dir / "velmarinth-data.json"), tmp(dir / "velmarinth-data.json.tmp"), bak(dir / "velmarinth-data.json.bak") {}
};

storage::LoadResult load(const Files& f) { return storage::load_data_file(f.data); }

TEST(DataFile, SaveAndLoadCycle) {
  testing_support::TempDir dir("vel-files");
  Files f(dir.path);

  // Absent: the empty text, even with an old backup lying around.
  write_bytes(f.bak, "old backup");
  auto r = load(f);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text_or_error, "");

  // First save: no data file before, so no backup is made and the old one stays.
  EXPECT_EQ(storage::save_data_file(f.data, "{\"v\":1}"), std::nullopt);
  EXPECT_EQ(read_bytes(f.data), "{\"v\":1}");
  EXPECT_EQ(read_bytes(f.bak), "old backup");
  EXPECT_FALSE(fs::exists(f.tmp));

  // Second save: the previous text becomes the backup.
  const std::string second = "{\"v\":2,\"t\":\"话术\\n第二行\"}";
  EXPECT_EQ(storage::save_data_file(f.data, second), std::nullopt);
  EXPECT_EQ(read_bytes(f.data), second);
  EXPECT_EQ(read_bytes(f.bak), "{\"v\":1}");
  EXPECT_FALSE(fs::exists(f.tmp));
  r = load(f);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text_or_error, second);

  // An empty text is stored and loaded as such.
  EXPECT_EQ(storage::save_data_file(f.data, ""), std::nullopt);
  EXPECT_EQ(load(f).text_or_error, "");
  EXPECT_EQ(read_bytes(f.bak), second);
}

TEST(DataFile, UnreadableDataFileLoadsTheBackup) {
  testing_support::TempDir dir("vel-files");
  Files f(dir.path);
  write_bytes(f.data, "{\"broken\":\"\xC3\x28\"}");
  write_bytes(f.bak, "{\"good\":true}");
  auto r = load(f);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text_or_error, "{\"good\":true}");
  // Loading repairs nothing.
  EXPECT_EQ(read_bytes(f.data), "{\"broken\":\"\xC3\x28\"}");

  // Data file locked by another program: the backup again.
  write_bytes(f.data, "{\"v\":1}");
  {
    Blocker lock(f.data, 0);
    ASSERT_NE(lock.h, INVALID_HANDLE_VALUE);
    r = load(f);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text_or_error, "{\"good\":true}");

    // Both unusable: the error names the data file's reason, not the backup's.
    write_bytes(f.bak, "\xFF\xFE");
    r = load(f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text_or_error, "读取数据失败: " + vel::win_error_text(ERROR_SHARING_VIOLATION));
  }
}

TEST(DataFile, FailedStepsKeepTheOldData) {
  testing_support::TempDir dir("vel-files");
  Files f(dir.path);
  ASSERT_EQ(storage::save_data_file(f.data, "v1"), std::nullopt);
  ASSERT_EQ(storage::save_data_file(f.data, "v2"), std::nullopt);

  // The temporary file cannot be written: nothing else is touched.
  write_bytes(f.tmp, "stale");
  {
    Blocker lock(f.tmp, 0);
    const auto err = storage::save_data_file(f.data, "v3");
    ASSERT_TRUE(err.has_value());
    EXPECT_TRUE(err->starts_with("写入临时文件失败: ")) << *err;
  }
  EXPECT_EQ(read_bytes(f.data), "v2");
  EXPECT_EQ(read_bytes(f.bak), "v1");

  // The final replace fails (the data file is open without delete sharing): the data file
  // still holds the previous text, the new text waits in the temporary file.
  {
    Blocker lock(f.data, FILE_SHARE_READ);
    ASSERT_NE(lock.h, INVALID_HANDLE_VALUE);
    const auto err = storage::save_data_file(f.data, "v3");
    ASSERT_TRUE(err.has_value());
    EXPECT_TRUE(err->starts_with("替换数据文件失败: ")) << *err;
    EXPECT_GT(err->size(), std::string("替换数据文件失败: ").size());
  }
  EXPECT_EQ(read_bytes(f.data), "v2");
  EXPECT_EQ(read_bytes(f.tmp), "v3");
  EXPECT_EQ(load(f).text_or_error, "v2");

  // The next save overwrites the left-over temporary file.
  EXPECT_EQ(storage::save_data_file(f.data, "v4"), std::nullopt);
  EXPECT_EQ(read_bytes(f.data), "v4");
  EXPECT_EQ(read_bytes(f.bak), "v2");
  EXPECT_FALSE(fs::exists(f.tmp));
}

// A disk that fills up during a save, at any moment of it: the data file stays the last save
// that was done, a cut temporary file is removed (it would hold the last of the disk), and the
// backup is only ever a whole earlier save.
TEST(DataFile, AFullDiskLeavesTheLastSaveAndNoCutFile) {
  testing_support::TempDir dir("vel-files");
  Files f(dir.path);
  const std::string v1(300'000, 'a'), v2(300'000, 'b'), v3(400'000, 'c');
  ASSERT_EQ(storage::save_data_file(f.data, v1), std::nullopt);
  ASSERT_EQ(storage::save_data_file(f.data, v2), std::nullopt);
  struct Case {
    const char* why;
    uint64_t room;
    bool saved;
  };
  const Case cases[] = {
      {"no room at all", 0, false},
      {"room for part of the new text", 100'000, false},
      {"room for all of it but its last byte", v3.size() - 1, false},
      {"room for the new text but not for another copy of the old", v3.size() + 1'000, true},
  };
  std::string last = v2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    vel::set_write_fault(vel::WriteFault{c.room, ERROR_DISK_FULL});
    const auto err = storage::save_data_file(f.data, v3);
    vel::set_write_fault(std::nullopt);
    if (c.saved) {
      EXPECT_EQ(err, std::nullopt);
      last = v3;
    } else {
      EXPECT_EQ(err, "写入临时文件失败: " + vel::win_error_text(ERROR_DISK_FULL));
    }
    EXPECT_EQ(read_bytes(f.data), last);
    EXPECT_EQ(load(f).text_or_error, last);
    EXPECT_FALSE(fs::exists(f.tmp)) << "a temporary file was left behind";
    const auto backup = read_bytes(f.bak);
    ASSERT_TRUE(backup.has_value());
    EXPECT_TRUE(*backup == v1 || *backup == v2) << "the backup is no whole earlier save: " << backup->size() << " bytes";
  }
  EXPECT_EQ(read_bytes(f.bak), v2) << "the save that went through kept the one before it";
}

fs::path helper_exe(const char* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / name;
}

TEST(DataFile, AWriterKilledAtAnyMomentLeavesReadableData) {
  testing_support::TempDir dir("vel-files");
  Files f(dir.path);
  const std::string first = "{\"schema\":3,\"mark\":\"first\"}";
  ASSERT_EQ(storage::save_data_file(f.data, first), std::nullopt);
  const fs::path exe = helper_exe(VEL_STORAGE_WRITER_EXE);
  ASSERT_TRUE(fs::exists(exe)) << exe;

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> wait_ms(0, 120);
  int saw_new_text = 0;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The process start alone takes 150 ms or more here.
    const testing_support::KilledWriter run =
        testing_support::run_and_kill(exe, L"\"" + f.data.wstring() + L"\"", 300 + wait_ms(random));
    ASSERT_TRUE(run.started) << "error " << run.start_error;
    ASSERT_EQ(run.exit_code, 9u) << "the writer must still have been saving";

    // The data file itself is whole: one of the texts ever saved, never missing or cut.
    const auto on_disk = read_bytes(f.data);
    ASSERT_TRUE(on_disk.has_value()) << "data file missing";
    const auto r = load(f);
    ASSERT_TRUE(r.ok) << r.text_or_error;
    EXPECT_EQ(r.text_or_error, *on_disk);
    const bool known = *on_disk == first || on_disk->find("\"mark\":\"A\"") != std::string::npos ||
                       on_disk->find("\"mark\":\"B\"") != std::string::npos;
    EXPECT_TRUE(known) << on_disk->substr(0, 60);
    EXPECT_TRUE(on_disk->ends_with("]}") || *on_disk == first) << "cut at " << on_disk->size();
    if (*on_disk != first) ++saw_new_text;
  }
  EXPECT_GT(saw_new_text, 0) << "the writer never finished a save: the kills tested nothing";
}

// The commands over the real application-data folder of this prefix; what was there before
// the test is put back afterwards.
struct DataFolderGuard {
  fs::path dir;
  std::vector<std::pair<fs::path, std::optional<std::string>>> saved;
  explicit DataFolderGuard(shell::App& app) {
    dir = *storage::app_data_folder(app);
    for (const char* n : {"velmarinth-data.json", "velmarinth-data.json.tmp", "velmarinth-data.json.bak"}) {
      saved.emplace_back(dir / n, read_bytes(dir / n));
      std::error_code ec;
      fs::remove(dir / n, ec);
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

shell::PageReply call(testing_support::LoopThread& loop, const std::string& name, nlohmann::json args) {
  shell::CommandContext ctx{loop.app, &shell::states(*loop.app), "float"};
  auto reply = shell::dispatch_in(storage::storage_command_rows(), ctx, {name, std::move(args), "float"});
  EXPECT_TRUE(reply.has_value()) << name;
  return reply.value_or(shell::PageReply::reject("not handled"));
}

TEST(StorageCommands, SaveLoadAndPathInTheDataFolder) {
  testing_support::LoopThread loop;
  DataFolderGuard guard(*loop.app);

  auto reply = call(loop, "storage_path", nlohmann::json::object());
  ASSERT_TRUE(reply.resolved);
  const std::string path = reply.value.get<std::string>();
  EXPECT_TRUE(path.ends_with("\\com.velmarinth.desktop\\velmarinth-data.json")) << path;
  EXPECT_EQ(vel::narrow(storage::data_file_path(*loop.app)->native()), path);
  EXPECT_TRUE(storage::auth_file_path(*loop.app)->native().ends_with(L"\\com.velmarinth.desktop\\auth.json"));

  reply = call(loop, "storage_load", nlohmann::json::object());
  EXPECT_TRUE(reply.resolved);
  EXPECT_EQ(reply.value, "");

  const std::string doc = R"({"schema":3,"groups":[{"name":"工作"}]})";
  reply = call(loop, "storage_save", {{"contents", doc}});
  EXPECT_TRUE(reply.resolved);
  EXPECT_EQ(reply.value, nullptr);
  reply = call(loop, "storage_load", nlohmann::json::object());
  EXPECT_EQ(reply.value, doc);

  reply = call(loop, "storage_save", {{"contents", 3}});
  EXPECT_FALSE(reply.resolved) << "contents must be a string";
  EXPECT_EQ(call(loop, "storage_load", nlohmann::json::object()).value, doc);

  // A data file that cannot be read, with no backup: the rejection carries the reason.
  write_bytes(guard.dir / "velmarinth-data.json.bak", "\xFF");
  Blocker lock(guard.dir / "velmarinth-data.json", 0);
  reply = call(loop, "storage_load", nlohmann::json::object());
  EXPECT_FALSE(reply.resolved);
  EXPECT_TRUE(reply.value.get<std::string>().starts_with("读取数据失败: ")) << reply.value;
}

}  // namespace

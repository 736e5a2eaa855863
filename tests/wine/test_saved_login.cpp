// The remembered password on real Win32: sealed for this user and its entry in one file, opened
// only for the same entry, never readable as text in the file, refused to every window but the
// log-in window, and left in place by a log-out.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/text.h"
#include "session/saved_login.h"
#include "session/token_seal.h"
#include "wine/capture.h"
#include "wine/session_app.h"

namespace {

using nlohmann::json;
using testing_support::read_file;
using testing_support::SessionApp;
using testing_support::StderrCapture;
using testing_support::write_file;

// The three members a remembered password is bound to. cred_load takes this object as it is and
// cred_save takes it with a password added, so one `entry` value serves both sides of a round
// trip.
json entry(const std::string& phone, const std::string& code, const std::string& role) {
  return {{"phone", phone}, {"code", code}, {"role", role}};
}

// Takes the entry by value, so the caller's copy stays without a password and can go on to
// cred_load unchanged.
json with_password(json e, const std::string& password) {
  e["password"] = password;
  return e;
}

// Whether `needle` occurs in `hay` as bytes.
bool holds(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The text as it lies in memory in a wide string, two bytes to a unit: "x" gives 78 00. Searching
// the file for this form too catches a password stored as UTF-16, which a search for the UTF-8
// bytes would miss.
std::string utf16_bytes(const std::string& utf8) {
  const std::u16string units = vel::utf8_to_utf16(utf8);
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// The steps build on each other: `mine` is saved, `next` takes its place in the one file, and the
// clear then removes that. Changing the order changes what the later loads may return.
TEST(SavedLogin, PasswordComesBackOnlyForItsOwnEntry) {
  SessionApp s;
  const std::string password = "口令pass word 42";
  const json mine = entry("13800000001", "1002", "member");
  const auto saved = s.call("cred_save", with_password(mine, password), "login");
  ASSERT_TRUE(saved.resolved) << saved.value;
  EXPECT_EQ(saved.value, nullptr);
  EXPECT_TRUE(std::filesystem::exists(s.file("saved-login.bin")));
  // A finished save leaves nothing behind under the temporary name.
  EXPECT_FALSE(std::filesystem::exists(s.file("saved-login.bin.tmp")));

  const auto back = s.call("cred_load", mine, "login");
  ASSERT_TRUE(back.resolved) << back.value;
  EXPECT_EQ(back.value, password);

  // Each member of the entry takes part: a change of any one opens nothing.
  for (const json& other : {entry("13800000002", "1002", "member"), entry("13800000001", "1003", "member"),
                            entry("13800000001", "1002", "owner"), entry("13800000001 ", "1002", "member"),
                            entry("", "", "")}) {
    // Names the failing entry in the output. A mismatch is a resolved call with null, not a
    // rejection, so the page sees the same answer as when nothing is saved. The phone with a
    // trailing space shows that members are not trimmed before they are compared.
    SCOPED_TRACE(other.dump());
    const auto r = s.call("cred_load", other, "login");
    ASSERT_TRUE(r.resolved) << r.value;
    EXPECT_EQ(r.value, nullptr);
  }

  // A second save replaces the first whole: the old entry opens nothing any more.
  const json next = entry("13800000009", "1001", "owner");
  ASSERT_TRUE(s.call("cred_save", with_password(next, "second"), "login").resolved);
  EXPECT_EQ(s.call("cred_load", next, "login").value, "second");
  EXPECT_EQ(s.call("cred_load", mine, "login").value, nullptr);

  ASSERT_TRUE(s.call("cred_clear", json::object(), "login").resolved);
  EXPECT_FALSE(std::filesystem::exists(s.file("saved-login.bin")));
  EXPECT_EQ(s.call("cred_load", next, "login").value, nullptr);
  // Clearing what is not there is no failure.
  EXPECT_TRUE(s.call("cred_clear", json::object(), "login").resolved);
}

TEST(SavedLogin, TheFileNeverHoldsThePasswordAsText) {
  SessionApp s;
  const json e = entry("13800000001", "1001", "owner");
  // Each round saves over the last under the same entry. The Chinese password is 18 bytes in UTF-8
  // and 12 in UTF-16, so both searches below have a long pattern to look for.
  for (const std::string password : {"hunter2-secret", "密码一二三四", "x"}) {
    SCOPED_TRACE(password);
    ASSERT_TRUE(s.call("cred_save", with_password(e, password), "login").resolved);
    const std::string bytes = read_file(s.file("saved-login.bin"));
    // An empty file would pass every "does not hold" check below, so it has to be ruled out first.
    ASSERT_FALSE(bytes.empty());
    // The one-letter password is left out of the search: its single byte 78 can turn up in sealed
    // bytes by chance and would fail the test at random. The load at the end of the round still
    // covers it.
    if (password.size() > 1) {
      EXPECT_FALSE(holds(bytes, password));
      EXPECT_FALSE(holds(bytes, utf16_bytes(password)));
    }
    EXPECT_FALSE(holds(bytes, "13800000001"));
    EXPECT_EQ(s.call("cred_load", e, "login").value, password);
  }
}

TEST(SavedLogin, DamagedOrForeignFilesGiveNothing) {
  SessionApp s;
  const json e = entry("13800000001", "1001", "owner");
  ASSERT_TRUE(s.call("cred_save", with_password(e, "good-pass"), "login").resolved);
  const std::string sealed = read_file(s.file("saved-login.bin"));

  std::string flipped = sealed;
  // XOR with a non-zero mask is certain to change the byte, and the length stays the same, so only
  // the content can give the damage away.
  flipped[flipped.size() / 2] ^= 0x5a;
  // The name steers the loop. For "missing" and "sealed without the entry" the second member is
  // not used: the first writes no file, the other seals its own bytes.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"missing", ""},
      {"empty", std::string()},
      {"plain text", "good-pass"},
      {"cut short", sealed.substr(0, sealed.size() / 2)},
      {"one byte changed", flipped},
      {"sealed without the entry", ""},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    // Clears what the round before left, so that "missing" really runs without a file. Removing a
    // file that is not there is no error here.
    std::filesystem::remove(s.file("saved-login.bin"));
    if (what == "sealed without the entry") {
      std::string error;
      // Sealed by the same user and with the right password, but not with login_entropy of the
      // entry. The null below therefore comes from the binding to the entry alone.
      const auto plain = session::seal_bytes("good-pass", "", error);
      ASSERT_TRUE(plain) << error;
      write_file(s.file("saved-login.bin"), *plain);
    } else if (what != "missing") {
      write_file(s.file("saved-login.bin"), bytes);
    }
    const auto r = s.call("cred_load", e, "login");
    ASSERT_TRUE(r.resolved) << r.value;
    EXPECT_EQ(r.value, nullptr);
  }

  // Sealed bytes that are not UTF-8 text are no password.
  std::string error;
  // Sealed with the entropy that belongs to `e`, so the unsealing itself has no reason to fail and
  // the text check is what must turn the bytes down. FF and FE never occur in UTF-8.
  const auto odd = session::seal_bytes(std::string("\xff\xfe", 2), session::login_entropy({"13800000001", "1001", "owner"}), error);
  ASSERT_TRUE(odd) << error;
  write_file(s.file("saved-login.bin"), *odd);
  EXPECT_EQ(s.call("cred_load", e, "login").value, nullptr);
}

TEST(SavedLogin, OtherWindowsAreRefusedAndTouchNothing) {
  SessionApp s;
  const json e = entry("13800000001", "1001", "owner");
  ASSERT_TRUE(s.call("cred_save", with_password(e, "keep-me"), "login").resolved);
  // Compared once after all three refused calls: a save that got through would change these bytes,
  // and a clear would remove the file.
  const std::string before = read_file(s.file("saved-login.bin"));
  // The arguments are of the kind the log-in window sends, so the refusal can only be about the
  // window. The save carries another entry and password, so that its effect would show.
  for (const auto& [name, args] : std::vector<std::pair<std::string, json>>{
           {"cred_save", with_password(entry("1", "2", "owner"), "other")}, {"cred_load", e}, {"cred_clear", json::object()}}) {
    SCOPED_TRACE(name);
    const auto r = s.call(name, args, "float");
    EXPECT_FALSE(r.resolved);
    EXPECT_EQ(r.value, session::kLoginOnlyText);
  }
  EXPECT_EQ(read_file(s.file("saved-login.bin")), before);
  EXPECT_EQ(s.call("cred_load", e, "login").value, "keep-me");
}

TEST(SavedLogin, LogOutKeepsTheRememberedPasswordAndNoLogLineHoldsIt) {
  SessionApp s;
  // The capture has to stand before the first call, or the lines written by the save and the
  // hand-over would escape the check at the end.
  StderrCapture err;
  const json e = entry("13800000001", "1001", "owner");
  ASSERT_TRUE(s.call("cred_save", with_password(e, "never-logged-7"), "login").resolved);
  ASSERT_TRUE(s.call("login_success", {{"token", "tok"}, {"user", "{}"}}, "login").resolved);
  s.call("logout");
  EXPECT_TRUE(std::filesystem::exists(s.file("saved-login.bin")));
  EXPECT_EQ(s.call("cred_load", e, "login").value, "never-logged-7");
  const auto log = s.file("debug.log");
  // The log file need not exist in this setup, so it is searched only when it does. The captured
  // stderr lines below are checked in any case.
  if (std::filesystem::exists(log)) EXPECT_FALSE(holds(read_file(log), "never-logged-7"));
  // The log lines themselves: the hand-overs above wrote some, none with the password.
  const std::string lines = err.text();
  // Proves that the capture works: with no lines at all, the check for the password would pass
  // without having tested anything.
  EXPECT_TRUE(holds(lines, "[auth]")) << "the capture saw no log line";
  EXPECT_FALSE(holds(lines, "never-logged-7")) << lines;
}

}  // namespace

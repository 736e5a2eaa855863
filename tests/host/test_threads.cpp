// Starting threads: a refused thread ends the process with the fatal exit code under the one
// policy, and is reported to the caller under the other; short detached jobs started in a burst,
// beside threads that others start and join, all run and leave every join intact.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <system_error>
#include <vector>

#include "common/thread.h"

namespace {

std::optional<std::string> refuse(std::function<void()>&) { return "Resource temporarily unavailable"; }

TEST(Threads, AThreadTheProgramCannotDoWithoutIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vel::set_thread_launcher(refuse);
        vel::start_detached("docking", [] {});
      },
      testing::ExitedWithCode(101), "unable to start the docking thread: Resource temporarily unavailable");
}

TEST(Threads, AWorkerThatCannotStartIsReported) {
  std::atomic<bool> ran{false};
  const vel::ThreadLauncher previous = vel::set_thread_launcher(refuse);
  EXPECT_FALSE(vel::try_start_detached([&] { ran = true; }));
  vel::set_thread_launcher(previous);
  EXPECT_FALSE(ran) << "never run, neither here nor later";

  ASSERT_TRUE(vel::try_start_detached([&] { ran = true; }));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ran && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(ran);
}

// The page host's workers and the door are joined threads while the rest of the program starts
// short detached jobs at the same time. Under the Windows thread library a detach racing with a
// job that has already ended once closed or reused another thread's state, so a join elsewhere
// failed ("No such process"), hung, or a new thread started without its body.
TEST(Threads, DetachedJobsInABurstLeaveJoinedThreadsIntact) {
  constexpr int kStarters = 3;
  constexpr int kJobsEach = 300;
  std::atomic<int> ran{0};
  std::atomic<bool> starting{true};
  std::atomic<int> joined{0};
  std::atomic<int> join_failures{0};
  std::vector<std::thread> starters;
  for (int s = 0; s < kStarters; ++s) {
    starters.emplace_back([&] {
      for (int i = 0; i < kJobsEach; ++i) {
        while (!vel::try_start_detached([&] { ran.fetch_add(1); })) std::this_thread::yield();
      }
    });
  }
  std::thread joiner([&] {
    while (starting.load()) {
      std::atomic<bool> body{false};
      std::thread t([&] { body = true; });
      try {
        t.join();
        if (body) joined.fetch_add(1);
        else join_failures.fetch_add(1);
      } catch (const std::system_error&) {
        join_failures.fetch_add(1);
        t.detach();
      }
    }
  });
  for (std::thread& t : starters) t.join();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ran.load() < kStarters * kJobsEach && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  starting = false;
  joiner.join();
  EXPECT_EQ(ran.load(), kStarters * kJobsEach);
  EXPECT_EQ(join_failures.load(), 0);
  EXPECT_GT(joined.load(), 0);
}

}  // namespace

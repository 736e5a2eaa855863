// Starting threads: a refused thread ends the process with the fatal exit code under the one
// policy, and is reported to the caller under the other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

}  // namespace

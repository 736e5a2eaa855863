// The page host's workers: a fixed number of threads take connections in arrival order, and a
// connection that becomes a long-lived event stream hands its thread over to itself, so open
// streams never leave calls without a worker.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class HostWorkers {
 public:
  explicit HostWorkers(size_t count);
  ~HostWorkers();
  HostWorkers(const HostWorkers&) = delete;
  HostWorkers& operator=(const HostWorkers&) = delete;

  // Queues a job; every job queued before `shutdown` runs, in arrival order, however many wait.
  void enqueue(std::function<void()> job);
  // Runs the queued jobs, waits for every job (handed-over ones too) and ends the threads.
  void shutdown();
  // Threads alive now: the fixed workers plus one per job that handed its thread over and runs.
  size_t threads() const;

  // Called inside a job that will run for long (an event stream): from now on its thread
  // belongs to the job alone, a new worker takes the queue, and the thread ends with the job.
  // Does nothing outside a job of a HostWorkers, and on a second call.
  static void hand_over();

 private:
  void start_worker();  // with `lock_` held
  void work();
  void reap();          // joins threads whose handed-over job has ended

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> threads_;
  std::vector<std::thread::id> ended_;
  bool stopping_ = false;
};

}  // namespace shell

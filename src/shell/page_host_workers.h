// The page host's workers: up to a fixed number of threads take connections in arrival order,
// started as connections arrive and ended once idle for a while, from a queue of bounded length;
// and a connection that becomes a long-lived event stream hands its thread over to itself, so
// open streams never leave calls without a worker.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class HostWorkers {
 public:
  // At most `most` workers at once; a worker that found no job for `idle_limit` ends, so a host
  // nobody calls keeps no thread waiting (under Wine every thread holds about 1 MB resident). At
  // most `queue_limit` jobs wait for a worker.
  HostWorkers(size_t most, std::chrono::milliseconds idle_limit, size_t queue_limit = SIZE_MAX);
  ~HostWorkers();
  HostWorkers(const HostWorkers&) = delete;
  HostWorkers& operator=(const HostWorkers&) = delete;

  // Queues a job, or refuses it (false, the job dropped) while the queue is full; every job
  // queued before `shutdown` runs, in arrival order.
  bool enqueue(std::function<void()> job);
  // Runs the queued jobs, waits for every job (handed-over ones too) and ends the threads.
  void shutdown();
  // Threads alive now: the workers plus one per job that handed its thread over and runs.
  size_t threads() const;

  // Called inside a job that will run for long (an event stream): from now on its thread
  // belongs to the job alone, a new worker takes the queue, and the thread ends with the job.
  // Does nothing outside a job of a HostWorkers, and on a second call.
  static void hand_over();

 private:
  void start_worker();        // with `lock_` held
  // With `lock_` held: a worker for each queued job none waits for, as far as threads can be had;
  // false when jobs wait and no worker is left to take them.
  bool start_workers_owed();
  void work();
  void reap();                // joins threads whose worker or handed-over job has ended

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> threads_;
  std::vector<std::thread::id> ended_;
  const size_t most_;
  const std::chrono::milliseconds idle_limit_;
  const size_t queue_limit_;
  size_t workers_ = 0;  // threads serving the queue (handed-over ones not counted)
  size_t idle_ = 0;     // of them, waiting for a job
  bool stopping_ = false;
};

}  // namespace shell

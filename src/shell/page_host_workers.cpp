// The page host's workers: threads started as connections arrive and ended when idle, the queue of
// waiting connections, and the hand-over that gives a long-lived job a thread of its own.
#include "shell/page_host_workers.h"

#include <algorithm>
#include <system_error>

namespace shell {

namespace {

struct Current {
  HostWorkers* pool = nullptr;
  bool handed = false;
};
thread_local Current t_current;

}  // namespace

HostWorkers::HostWorkers(size_t most, std::chrono::milliseconds idle_limit, size_t queue_limit)
    : most_(most), idle_limit_(idle_limit), queue_limit_(queue_limit) {}

HostWorkers::~HostWorkers() { shutdown(); }

void HostWorkers::start_worker() {
  threads_.emplace_back([this] { work(); });
  ++workers_;
}

bool HostWorkers::start_workers_owed() {
  while (workers_ < most_ && jobs_.size() > idle_) {
    try {
      start_worker();
    } catch (const std::system_error&) {
      break;  // no thread to spare now: the workers there take the queue in turn
    }
    ++idle_;  // counted as waiting until it takes its job, so one job starts one worker
  }
  return workers_ > 0 || jobs_.empty();
}

void HostWorkers::work() {
  t_current = {this, false};
  std::unique_lock g(lock_);
  while (true) {
    const bool woken = wake_.wait_for(g, idle_limit_, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) {
      // Stopping with every queued job taken, or idle too long: this worker ends. Once stopping,
      // the shutdown joins every thread itself.
      --idle_;
      --workers_;
      if (!woken && !stopping_) ended_.push_back(std::this_thread::get_id());
      break;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    --idle_;
    g.unlock();
    job();
    g.lock();
    if (t_current.handed) {
      // The thread now belongs to its job, which has ended.
      if (!stopping_) ended_.push_back(std::this_thread::get_id());
      break;
    }
    ++idle_;
  }
  t_current = {};
}

void HostWorkers::reap() {
  std::list<std::thread> done;
  {
    std::lock_guard g(lock_);
    for (const std::thread::id id : ended_) {
      auto it = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
      if (it != threads_.end()) done.splice(done.end(), threads_, it);
    }
    ended_.clear();
  }
  for (std::thread& t : done) t.join();
}

bool HostWorkers::enqueue(std::function<void()> job) {
  reap();
  {
    std::lock_guard g(lock_);
    if (jobs_.size() >= queue_limit_) return false;
    jobs_.push_back(std::move(job));
    start_workers_owed();
  }
  wake_.notify_one();
  return true;
}

void HostWorkers::shutdown() {
  {
    std::lock_guard g(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // A job still running may hand its thread over and so add a worker: join until none is left.
  while (true) {
    std::list<std::thread> all;
    {
      std::lock_guard g(lock_);
      if (threads_.empty()) break;
      all.splice(all.end(), threads_);
      ended_.clear();
    }
    for (std::thread& t : all) t.join();
  }
}

size_t HostWorkers::threads() const {
  std::lock_guard g(lock_);
  return threads_.size() - ended_.size();
}

void HostWorkers::hand_over() {
  Current& current = t_current;
  if (!current.pool || current.handed) return;
  HostWorkers& pool = *current.pool;
  pool.reap();
  std::lock_guard g(pool.lock_);
  // The thread leaves the workers; jobs already waiting get the worker it no longer is.
  --pool.workers_;
  if (pool.start_workers_owed()) {
    current.handed = true;
    return;
  }
  ++pool.workers_;  // no thread to spare and no other worker: the job keeps its place among them
}

}  // namespace shell

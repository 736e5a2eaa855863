// The page host's workers: the fixed threads, the queue of waiting connections, and the
// hand-over that gives a long-lived job a thread of its own.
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

HostWorkers::HostWorkers(size_t count) {
  std::lock_guard g(lock_);
  for (size_t i = 0; i < count; ++i) start_worker();
}

HostWorkers::~HostWorkers() { shutdown(); }

void HostWorkers::start_worker() { threads_.emplace_back([this] { work(); }); }

void HostWorkers::work() {
  t_current = {this, false};
  std::unique_lock g(lock_);
  while (true) {
    wake_.wait(g, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) break;  // stopping, and every queued job has been taken
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    g.unlock();
    job();
    g.lock();
    if (t_current.handed) {
      // A worker took this thread's place when the job handed it over. Once stopping, the
      // shutdown joins every thread itself.
      if (!stopping_) ended_.push_back(std::this_thread::get_id());
      break;
    }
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

void HostWorkers::enqueue(std::function<void()> job) {
  reap();
  {
    std::lock_guard g(lock_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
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
  try {
    pool.start_worker();
  } catch (const std::system_error&) {
    return;  // no thread to spare: the job keeps its place among the workers
  }
  current.handed = true;
}

}  // namespace shell

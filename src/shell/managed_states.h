// The shell's managed states: one shared value per type, registered before the loop starts and
// looked up by type from any thread afterwards.
#pragma once
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace shell {

class ManagedStates {
 public:
  // Registers the value for T; a second registration of the same type is refused (false).
  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    if (frozen_ || find(typeid(T))) return false;
    items_.emplace_back(std::type_index(typeid(T)), std::move(value));
    return true;
  }
  // After freeze no registration is taken, so lookups need no lock.
  void freeze() { frozen_ = true; }
  template <typename T>
  T* get() const {
    return static_cast<T*>(find(typeid(T)));
  }
  size_t size() const { return items_.size(); }

 private:
  void* find(std::type_index type) const;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> items_;
  bool frozen_ = false;
};

}  // namespace shell

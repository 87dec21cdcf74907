#pragma once
// Typed managed state: one shared instance per type, registered once and
// fetched by type from any thread. Fetching a type that was never registered
// is a fatal error whose text names the type.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "support/fatal.h"

namespace quorvex::shell {

// Readable name of a C++ type, for messages.
std::string demangled_type_name(const std::type_info& type);

class StateRegistry {
 public:
  // Registers the object; returns false (and keeps the first) when the type
  // is already registered.
  template <class T>
  bool manage(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(object))).second;
  }

  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(std::type_index(typeid(T)));
    if (it == objects_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  // Drops every object. They are destroyed outside the lock, so a destructor that fetches another
  // state finds none rather than waiting on itself.
  void clear() {
    std::map<std::type_index, std::shared_ptr<void>> objects;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      objects.swap(objects_);
    }
  }

  // The registered object; fatal when the type was never registered.
  template <class T>
  T& get() const {
    auto object = try_get<T>();
    if (!object) {
      fatal("state not managed for type " + demangled_type_name(typeid(T)) +
            "; register it with manage() before use");
    }
    return *object;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace quorvex::shell

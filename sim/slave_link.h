#pragma once

#include <string>

namespace n7sim {

/// The --link symbolic link to the simulator's port. It is removed again when the simulator
/// ends, unless something else has replaced it meanwhile.
class SlaveLink {
 public:
  SlaveLink() = default;
  SlaveLink(const SlaveLink&) = delete;
  SlaveLink& operator=(const SlaveLink&) = delete;
  ~SlaveLink() { remove(); }

  /// Makes `path` a symbolic link to `target`, replacing an existing link but never another
  /// kind of file. Throws std::runtime_error.
  void create(const std::string& path, const std::string& target);
  /// Removes the link if it still points at the target; safe to call more than once.
  void remove();

 private:
  std::string path_;
  std::string target_;
};

}  // namespace n7sim

#include "ipc/shared_mem.hpp"

namespace ks {

TSharedMem::TSharedMem(SharedBlockFactory& factory, std::string name, std::size_t size)
    : name_(std::move(name)), size_(size) {
  SharedBlockError error;
  block_ = factory.Open(name_, size_, error);
  if (!block_) {
    // The texts name the object and the reason, so that a channel another
    // user planted or a full /dev/shm can be told apart.
    if (error.mutex) throw SharedMemError("Error creating mutex in shared memory " + error.detail);
    throw SharedMemError("Error creating shared memory " + name_ + " (" +
                         std::to_string(error.code) + ")" +
                         (error.detail.empty() ? "" : ": " + error.detail));
  }
  created_ = block_->Created();
}

}  // namespace ks

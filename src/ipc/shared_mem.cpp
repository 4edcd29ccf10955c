#include "ipc/shared_mem.hpp"

namespace ks {

TSharedMem::TSharedMem(SharedBlockFactory& factory, std::string name, std::size_t size)
    : name_(std::move(name)), size_(size) {
  SharedBlockError error;
  block_ = factory.Open(name_, size_, error);
  if (!block_) {
    if (error.mutex) throw SharedMemError("Error creating mutex in shared memory ");
    throw SharedMemError("Error creating shared memory " + name_ + " (" +
                         std::to_string(error.code) + ")");
  }
  created_ = block_->Created();
}

}  // namespace ks

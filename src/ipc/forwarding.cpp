#include "ipc/forwarding.hpp"

namespace ks {

std::int32_t ForwardCommandLine(TSIM_SIM* block, const std::vector<std::string>& params,
                                ForwardServices& services) {
  std::int32_t value = 0;
  if (!params.empty() && block != nullptr) {
    block->Write(params);
    value = 1;
  }
  services.Wait(50);
  std::int32_t token = 0;
  while (token == 0 || token == -1) token = static_cast<std::int32_t>(services.RandomToken());
  services.Wait(150);
  services.Broadcast(token, value);
  return token;
}

}  // namespace ks

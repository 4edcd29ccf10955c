/*
 * Sounds the PC speaker through the console's KIOCSOUND ioctl, which takes a timer divisor rather
 * than a frequency.
 */
#include "platform/pc_speaker.hpp"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ks {

bool PcSpeakerTone(int hz) {
  static constexpr long kTimerClock = 1193180;
  const int fd = open("/dev/console", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // For example, 1000 Hz gives 1193180 / 1000 = 1193; a divisor of 0 silences the speaker.
  const long arg = hz > 0 ? kTimerClock / hz : 0;
  const bool ok = ioctl(fd, KIOCSOUND, arg) == 0;
  close(fd);
  return ok;
}

}  // namespace ks

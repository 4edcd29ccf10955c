#pragma once

namespace ks {

// Starts a tone of `hz` on the PC speaker (0 stops it). False when the
// speaker cannot be reached (it needs access to the console).
bool PcSpeakerTone(int hz);

}  // namespace ks

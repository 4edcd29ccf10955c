#pragma once

#include "buffer/buffer_state.hpp"
#include "support/recording_sinks.hpp"
#include "texts/text_service.hpp"

namespace ks::test {

// A data buffer with the sinks it reports to, each recording what it was
// told: test fixtures derive from it (or hold one) to get `buf`.
struct BufferRig {
  RecordingHalt halt;
  RecordingLog log;
  RecordingMessages messages;
  TextService texts;
  BufferState buf{halt, log, messages, texts};
};

}  // namespace ks::test

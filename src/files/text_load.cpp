#include "files/text_load.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "files/record16.hpp"
#include "files/record_placer.hpp"
#include "files/text_reader.hpp"

namespace ks {
namespace {

constexpr std::string_view kBeyondBuffer =
    "Target loading address out of supported buffer range (press any key...)";
constexpr std::string_view kNotLoadedAll = "Warning: The file wasn't loaded all";

// How placing one data record went.
enum class Placed : std::uint8_t {
  kOn,            // placed (perhaps in part, then noted as left out): go on
  kStop,          // the record reached where no byte can go: stop loading
  kBufferFailed,  // a buffer write failed (message shown): stop loading
  kEnded,         // the load ends at once, as done
};

// Bytes below address 0 and past the largest buffer are left out.
Placed PlaceClipped(Transfer& t, std::int64_t address, const LineRecord& rec, bool& left_out) {
  BufferState& b = t.buffer();
  std::int64_t first = 0;  // bytes of the record skipped below address 0
  if (address >= kLoadAddressLimit) {
    left_out = true;  // no buffer reaches it: nothing to grow for
    return Placed::kOn;
  }
  if (address < 0) {
    left_out = true;
    if (address + rec.count - 1 < 0) return Placed::kOn;
    first = -address;
    address = 0;
  }
  std::int64_t len = rec.count - first;
  if (address + len > b.CBSIZE) {
    GrowForRecord(b, address + len);
    if (address + len > b.CBSIZE) {
      left_out = true;
      len = std::max<std::int64_t>(0, b.CBSIZE - address);
    }
  }
  if (len > 0 && !PlaceBytes(t, static_cast<std::int32_t>(address), rec.bytes + first,
                             static_cast<std::int32_t>(len)))
    return Placed::kBufferFailed;
  return Placed::kOn;
}

// A negative address, one below the negative offset or one past the largest
// buffer stops the load; the part of the record below the cap is placed.
// A failed write is left to the buffer error check after the record.
Placed PlaceUntilBad(Transfer& t, std::int64_t address, const LineRecord& rec) {
  BufferState& b = t.buffer();
  if (address < 0) {
    t.Warn(kBeyondBuffer);
    return Placed::kStop;
  }
  if (t.options.NegativeOffsetOn) {
    address -= t.options.NegativeOffset;
    if (address < 0) {
      t.Warn("Bad target loading address (Press any Key...)");
      return Placed::kStop;
    }
  }
  if (address >= kLoadAddressLimit) {
    t.Warn(kBeyondBuffer);
    return Placed::kStop;
  }
  Placed placed = Placed::kOn;
  std::int64_t len = rec.count;
  if (address + len > b.CBSIZE) {
    GrowForRecord(b, address + len);
    if (address + len > b.CBSIZE) {
      placed = Placed::kStop;
      len = std::max<std::int64_t>(0, b.CBSIZE - address);
    }
  }
  if (len > 0)
    PlaceBytes(t, static_cast<std::int32_t>(address), rec.bytes, static_cast<std::int32_t>(len));
  return placed;
}

Placed PlaceFixed16(Transfer& t, std::int64_t address, const LineRecord& rec) {
  switch (PlaceRecord16(t, static_cast<std::uint32_t>(address), rec.bytes, rec.count)) {
    case Place16::kPlaced: return Placed::kOn;
    case Place16::kStop: return Placed::kStop;
    default: return Placed::kEnded;
  }
}

// "08000131h" for a linear start address, "0000:0100" for a segmented one.
std::string StartAddressText(const LineRecord& rec) {
  char text[16];
  const auto a = static_cast<std::uint32_t>(rec.address);
  if (rec.count == 1)
    std::snprintf(text, sizeof text, "%04X:%04X", a >> 16, a & 0xFFFF);
  else
    std::snprintf(text, sizeof text, "%08Xh", a);
  return text;
}

// The lines after an end record are not loaded; when one of them holds data
// the file was not loaded whole, and the caller says where they start.
void NoteDataAfterEnd(Transfer& t, const TextRules& r, TextReader& reader) {
  std::uint8_t scratch[kLineScratch];
  std::string_view line;
  while (!reader.AtEnd()) {
    const LineCode code = reader.ReadTextLine(t, line);
    if (code == kLineEmpty) continue;
    if (code != kLineReady) return;  // the load itself is complete
    const LineRecord rec = r.decode(line, scratch);
    if (rec.kind == LineRecord::kData && rec.count > 0) {
      t.state.incomplete = true;
      t.state.data_after_end_line = t.state.line_count;
      return;
    }
  }
}

// The record loop and the end of a load, made once per placement rule so
// that the rule costs nothing per line.
template <Placement kPlace>
TransferResult RecordLoop(Transfer& t, const TextRules& r, TextReader& reader,
                          TextLoadContext& ctx) {
  TransferState& s = t.state;
  BufferState& b = t.buffer();
  const std::int64_t negative = t.options.NegativeOffsetOn ? t.options.NegativeOffset : 0;
  constexpr bool grow_until_bad = kPlace == Placement::kGrowUntilBad;
  bool error_line = false, cancelled = false, left_out = false, end_seen = false;
  std::uint8_t scratch[kLineScratch];
  std::string_view line;
  while (!reader.AtEnd()) {
    const LineCode code = reader.ReadTextLine(t, line);
    if (code == kLineEmpty) continue;
    if (code != kLineReady) return TextReader::EndOfLoad(t, code);
    if (r.long_line_is_error && reader.Cut()) {
      error_line = true;  // a longer line than the reader keeps would be cut inside a token
      s.error_reason =
          DescribeLineFault(t.sv.texts, s.line_count,
                            Fault("longer than %s characters", std::to_string(r.max_line - 1)));
      break;
    }
    const LineRecord rec = r.decode(line, scratch);
    Placed placed = Placed::kOn;
    bool end_record = false;
    switch (rec.kind) {
      case LineRecord::kSkip: continue;
      case LineRecord::kError:
        error_line = true;
        s.error_reason = DescribeLineFault(t.sv.texts, s.line_count,
                                           r.diagnose != nullptr ? r.diagnose(line) : LineFault{});
        break;
      case LineRecord::kStart: s.start_address = StartAddressText(rec); break;
      case LineRecord::kSegment: ctx.base = (rec.address - ctx.segment_offset) * 16; break;
      case LineRecord::kBase: ctx.base = rec.address; break;
      case LineRecord::kNoData: break;
      case LineRecord::kEnd: end_record = end_seen = true; break;
      case LineRecord::kData:
        if constexpr (kPlace == Placement::kClipAndGrow)
          placed = PlaceClipped(t, ctx.base + rec.address - negative, rec, left_out);
        else if constexpr (kPlace == Placement::kGrowUntilBad)
          placed = PlaceUntilBad(t, ctx.base + rec.address, rec);
        else
          placed = PlaceFixed16(t, rec.address, rec);
        break;
    }
    if (error_line || placed == Placed::kBufferFailed) break;
    if (end_record && r.end_record == EndRecordRule::kStopUnshown) {
      NoteDataAfterEnd(t, r, reader);
      break;
    }
    if constexpr (grow_until_bad) {
      if (placed == Placed::kStop) {
        s.incomplete = true;
        if (!reader.AtEnd()) t.WaitingWarning(kNotLoadedAll);
      }
      if (b.BUFFERR != kBuffOk) {
        b.REPORTBUFFERR();
        break;
      }
    }
    t.ShowPointers();
    if (placed == Placed::kEnded) {
      t.CloseProgress();
      return kTransferDone;
    }
    if (placed == Placed::kStop) {
      if (!grow_until_bad && !reader.AtEnd()) t.WaitingWarning(kNotLoadedAll);
      break;
    }
    if (end_record) {
      if (r.end_record == EndRecordRule::kStopWarnIfMore && !reader.AtEnd()) {
        s.incomplete = true;  // lines after the end record are left out
        t.WaitingWarning(kNotLoadedAll);
      } else {
        NoteDataAfterEnd(t, r, reader);
      }
      break;
    }
    if (r.cancel_after_record && t.CancelPending()) {
      t.Status("Access cancelled by user!");
      cancelled = true;
      break;
    }
  }

  TransferResult result = kTransferFailed;
  if (error_line) {
    t.WaitingWarning("Error line in current file");
  } else {
    if (r.after_load != nullptr) r.after_load(t);
    result = cancelled ? kTransferCancelled : kTransferDone;
    if (r.done_when == DoneWhen::kUnlessLeftOut) {
      if (left_out || cancelled) {
        s.incomplete = true;
        t.WaitingWarning(kNotLoadedAll);
      } else {
        t.Status("Loading data from disk to buffer - done");
      }
    } else if (cancelled) {
      t.WaitingWarning(kNotLoadedAll);
    } else if (r.done_when == DoneWhen::kAfterEndRecord ? end_seen : reader.AtEnd()) {
      t.Status("Loading data from disk to buffer - done");
    }
  }
  t.CloseProgress();
  return result;
}

}  // namespace

TransferResult LoadTextRecords(Transfer& t, const TextRules& r) {
  TransferState& s = t.state;
  int error = 0;
  auto file = t.sv.fs.OpenRead(s.file_name, error);
  if (!file) {
    t.FileAccessError(r.fatal_open_error);
    return kTransferFailed;
  }
  TextLoadContext ctx;
  if (r.prepare != nullptr) r.prepare(t, ctx);
  EraseBufferForLoad(t);
  TextReader reader(std::move(file), r.max_line);
  t.sv.progress.SetPointerLabel(1, t.T("Line pointer"));
  s.line_count = 0;
  s.byte_count = 0;
  t.OpenProgress("Loading data from disk to buffer");
  switch (r.placement) {
    case Placement::kClipAndGrow: return RecordLoop<Placement::kClipAndGrow>(t, r, reader, ctx);
    case Placement::kGrowUntilBad: return RecordLoop<Placement::kGrowUntilBad>(t, r, reader, ctx);
    case Placement::kFixed16: break;
  }
  return RecordLoop<Placement::kFixed16>(t, r, reader, ctx);
}

}  // namespace ks

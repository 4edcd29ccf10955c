// Intel HEX loads and saves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_fixture.hpp"
#include "shell/progress_state.hpp"

namespace ks::test {
namespace {

// Data record with a correct checksum.
std::string Rec(std::uint16_t addr, const std::vector<std::uint8_t>& data, std::uint8_t type = 0) {
  char buf[16];
  std::string s = ":";
  unsigned sum = static_cast<unsigned>(data.size()) + (addr >> 8) + (addr & 0xFF) + type;
  std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<unsigned>(data.size()), addr, type);
  s += buf;
  for (auto b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
    sum += b;
  }
  std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return s + buf + "\r\n";
}
const std::vector<std::uint8_t> k4 = {0x11, 0x22, 0x33, 0x44};

struct LoadCase {
  const char* name;
  std::string file;
  TransferResult result;
  std::int32_t at;      // where k4 is expected, -1: nowhere
  const char* message;  // status of a waiting warning, or the one informed text
  std::int32_t negative_offset = -1;
  const char* reason = nullptr;  // why it failed, or the start address it carries
};

// A failed load leaves the buffer as it was (all FF here): nothing of the
// records before the bad line stays.
TEST_F(FilesTest, IntelHexLoadCases) {
  const std::string lower = ":10000000000102030405060708090a0b0c0d0e0f78\n";
  const std::vector<LoadCase> cases = {
      {"data record", Rec(0x10, k4) + ":00000001FF\n", kTransferDone, 0x10, nullptr},
      {"no end record loads all", Rec(0x10, k4), kTransferDone, 0x10, nullptr},
      {"type 04 upper 0001", ":020000040001F9\n" + Rec(0, k4), kTransferDone, 0x10000, nullptr},
      {"type 02 segment 1000", ":020000021000EC\n" + Rec(0, k4), kTransferDone, 0x10000, nullptr},
      {"type 03 carries a start address", ":0400000300001000E9\n" + Rec(0, k4), kTransferDone, 0,
       nullptr, -1, "0000:1000"},
      {"type 05 carries a start address", Rec(0, k4) + ":04000005000000F007\n", kTransferDone, 0,
       nullptr, -1, "000000F0h"},
      {"type 04 above FF: its data are left out", Rec(0, k4) + ":020000040100F9\n" + Rec(0x10, k4),
       kTransferDone, 0, kNotAll},
      {"type 04 above FF within the negative offset", ":020000040800F2\n" + Rec(0x10, k4),
       kTransferDone, 0x10, nullptr, 0x08000000},
      {"an error line leaves the buffer as it was",
       Rec(0x20, k4) + ":0400000011223344FF\n" + Rec(0x30, k4), kTransferFailed, -1, kErrorLine, -1,
       "line 2: checksum FF, expected 52"},
      {"type 0A", ":0400000A11223344FF\n", kTransferFailed, -1, kErrorLine, -1,
       "line 1: unknown record type 0A"},
      {"count disagrees with the pairs", ":0300000011223344FF\n", kTransferFailed, -1, kErrorLine,
       -1, "line 1: the count says 3 bytes, the record holds 4"},
      {"no colon", "10000000112233\n", kTransferFailed, -1, kErrorLine, -1,
       "line 1: does not start with \":\""},
      {"short line", ":0000\n", kTransferFailed, -1, kErrorLine, -1,
       "line 1: too short for a record"},
      {"non-hex character", ":04000000112G3344FF\n", kTransferFailed, -1, kErrorLine, -1,
       "line 1: \"G\" in column 13 is not a hexadecimal digit"},
      {"100000-character record", Rec(0x20, k4) + ":FF000000" + std::string(100000, 'A') + "\n",
       kTransferFailed, -1, kErrorLine},
      {"NUL byte",
       std::string(":0400000011\0"
                   "3344FF\n",
                   20),
       kTransferFailed, -1, kErrorLine, -1, "line 1: 0x00 in column 12 is not a hexadecimal digit"},
      {"negative offset cuts the record",
       Rec(0x7FFC, {0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}) + Rec(0x8010, k4), kTransferDone, 0,
       kNotAll, 0x8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    buffer.FILLBUFFER(0xFF);
    dialogs.informs.clear();
    progress.messages.clear();
    options.NegativeOffsetOn = c.negative_offset >= 0;
    options.NegativeOffset = c.negative_offset;
    EXPECT_EQ(Load(Write("f.hex", c.file), kFormatIntelHex), c.result);
    if (c.at >= 0) {
      EXPECT_EQ(Bytes(c.at, 4), k4);
    } else {
      EXPECT_EQ(Bytes(0, 0x40), std::vector<std::uint8_t>(0x40, 0xFF));
    }
    if (c.message == nullptr) {
      EXPECT_TRUE(dialogs.informs.empty());
    } else if (std::string(c.message) == kErrorLine || std::string(c.message) == kNotAll) {
      EXPECT_TRUE(StatusShown(c.message));
      EXPECT_EQ(dialogs.informs, (std::vector<std::string>{kWait}));
    } else {
      EXPECT_EQ(dialogs.informs, (std::vector<std::string>{c.message}));
    }
    if (c.reason != nullptr) {
      EXPECT_EQ(c.result == kTransferFailed ? files.state.error_reason : files.state.start_address,
                c.reason);
    }
    EXPECT_EQ(progress.opened, progress.closed);
  }
  // Lower-case digits load like upper-case ones.
  options.NegativeOffsetOn = false;
  ASSERT_EQ(Load(Write("l.hex", lower), kFormatIntelHex), kTransferDone);
  EXPECT_EQ(buffer.RBUFFER(0x0F), 0x0F);
  EXPECT_TRUE(halt.messages.empty());
}

// Lines after the end record are not loaded; when they hold data, the file
// was not loaded whole and the load says from which line. Every text format
// with an end record alike.
TEST_F(FilesTest, DataAfterAnEndRecordAreLeftOut) {
  struct Case {
    FileFormat format;
    std::string end, data;
  };
  const Case cases[] = {
      {kFormatIntelHex, ":00000001FF", Rec(0x10, k4)},
      {kFormatMotorola, "S9030000FC", "S1070010112233443E"},
      {kFormatMos, ";0000", ";04001011223344FF41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    buffer.FILLBUFFER(0xFF);
    ASSERT_EQ(Load(Write("e.txt", c.end + "\n\n" + c.data + "\n"), c.format), kTransferDone);
    EXPECT_EQ(Bytes(0x10, 4), std::vector<std::uint8_t>(4, 0xFF));
    EXPECT_TRUE(files.state.incomplete);
    EXPECT_EQ(files.state.data_after_end_line, 3);
    // An end record with nothing after it (but blank lines) is a whole file.
    ASSERT_EQ(Load(Write("e.txt", c.data + "\n" + c.end + "\n\n"), c.format), kTransferDone);
    EXPECT_EQ(Bytes(0x10, 4), k4);
    EXPECT_FALSE(files.state.incomplete);
    EXPECT_EQ(files.state.data_after_end_line, 0);
  }
}

TEST_F(FilesTest, IntelHexLoadTracksTheLoadedRangeAndGrows) {
  options.NegativeOffsetOn = true;
  options.NegativeOffset = 0x100;
  const std::string f = ":020000040001F9\n" + Rec(0x0200, k4) + Rec(0x3000, k4);
  ASSERT_EQ(Load(Write("g.hex", f), kFormatIntelHex), kTransferDone);
  EXPECT_EQ(Bytes(0x10100, 4), k4);
  EXPECT_EQ(Bytes(0x12F00, 4), k4);
  EXPECT_EQ(buffer.CBSIZE % 2048, 0);
  EXPECT_GE(buffer.CBSIZE, 0x12F04);
  EXPECT_EQ(files.loaded.size, -1);
  EXPECT_EQ(files.loaded.lowest, 0x10200);  // as written in the file
  EXPECT_EQ(files.loaded.highest, 0x13003);
  EXPECT_EQ(buffer.GetWBUFFER().ctx, &buffer);  // the address tracking is gone again
}

TEST_F(FilesTest, IntelHexDataBeyondTheLargestBufferIsNotLoaded) {
  const std::string f = ":0200000400FFFB\n" + Rec(0xF7F0, k4) + Rec(0xFFFE, k4) + Rec(0, k4);
  ASSERT_EQ(Load(Write("cap.hex", f), kFormatIntelHex), kTransferDone);
  EXPECT_EQ(buffer.CBSIZE, 0xFFFFF0);
  EXPECT_EQ(Bytes(0xFFF7F0, 4), k4);
  EXPECT_EQ(Bytes(0xFF0000, 4), k4);  // the rest of the file still loads
  EXPECT_TRUE(StatusShown(kNotAll));
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(FilesTest, IntelHexInteractiveRelocation) {
  options.IntelHexInteractive = true;
  // Segments 2000 and 3000, new segment 0: 2000:a lands at a, 3000:a at 0x10000 + a.
  const std::string segs =
      ":020000022000DC\n" + Rec(0x10, k4) + ":020000023000CC\n" + Rec(0x20, k4);
  segment.value = 0;
  ASSERT_EQ(Load(Write("s.hex", segs), kFormatIntelHex), kTransferDone);
  EXPECT_EQ(segment.asked, 1);
  EXPECT_EQ(Bytes(0x10, 4), k4);
  EXPECT_EQ(Bytes(0x10020, 4), k4);

  // Data before the first segment record count as segment 0.
  buffer.FILLBUFFER(0xFF);
  const std::string early = Rec(0x10, k4) + ":020000020100FB\n" + Rec(0x20, k4);
  segment.value = 0x0010;
  ASSERT_EQ(Load(Write("e.hex", early), kFormatIntelHex), kTransferDone);
  EXPECT_EQ(Bytes(0x110, 4), k4);
  EXPECT_EQ(Bytes(0x1120, 4), k4);

  // A cancelled question loads in standard mode.
  buffer.FILLBUFFER(0xFF);
  segment.ok = false;
  ASSERT_EQ(Load(Write("s.hex", segs), kFormatIntelHex), kTransferDone);
  EXPECT_EQ(Bytes(0x20010, 4), k4);
}

TEST_F(FilesTest, IntelHexLoadCancelAndEraseBeforeLoad) {
  options.EraseBeforeLoad = true;
  options.EraseValue = 0x00;
  progress.cancel_at_poll = 3;  // ReadTextLine, after the line, ReadTextLine
  ASSERT_EQ(Load(Write("c.hex", Rec(0x10, k4) + Rec(0x20, k4)), kFormatIntelHex),
            kTransferCancelled);
  EXPECT_EQ(Bytes(0x10, 4), k4);
  EXPECT_EQ(buffer.RBUFFER(0x20), 0x00);
  EXPECT_EQ(buffer.RBUFFER(0x7FF), 0x00);
  EXPECT_TRUE(StatusShown("Erase buffer before HEX load"));
  EXPECT_EQ(files.loaded.lowest, 0x10);  // erasing is not part of the loaded range
  EXPECT_EQ(files.loaded.highest, 0x13);
}

// A named pipe that nobody writes to reads as an empty file; opening it
// used to wait for a writer for ever.
TEST_F(FilesTest, ANamedPipeWithoutAWriterLoadsNothingInsteadOfWaiting) {
  const std::string pipe = Path("pipe.hex");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  buffer.FILLBUFFER(0xFF);
  Load(pipe, kFormatIntelHex);
  EXPECT_EQ(buffer.RBUFFER(0), 0xFF);
  EXPECT_FALSE(buffer.BUFFCHANGED);
}

// The fill runs in blocks: a buffer that is not a whole number of them is
// erased up to its last byte, and the record lands on top.
TEST_F(FilesTest, EraseBeforeLoadReachesTheLastByteOfABufferOfOddSize) {
  buffer.SETBUFFSIZE(0x2410);
  buffer.FILLBUFFER(0x5A);
  options.EraseBeforeLoad = true;
  options.EraseValue = 0x00;
  ASSERT_EQ(Load(Write("e.hex", Rec(0x1000, k4)), kFormatIntelHex), kTransferDone);
  EXPECT_EQ(Bytes(0x1000, 4), k4);
  std::vector<std::uint8_t> rest = Bytes(0x1004, 0x240F - 0x1004 + 1);
  EXPECT_EQ(std::count(rest.begin(), rest.end(), 0x00), static_cast<long>(rest.size()));
  EXPECT_EQ(buffer.RBUFFER(0), 0x00);
}

// An occupant of WBUFFER without a block function gets the bytes one by one,
// and a buffer error it raises ends the load at that byte.
TEST_F(FilesTest, LoadThroughAByteOnlyOccupantStopsAtItsError) {
  struct Case {
    const char* name;
    FileFormat format;
    std::string file;
  };
  const Case cases[] = {
      {"Intel HEX", kFormatIntelHex, Rec(0x10, k4) + Rec(0x20, k4)},
      {"binary", kFormatBinary, std::string(0x40, '\x5A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.boxes.clear();
    struct Refusing {
      BufferState* buffer;
      WriteByteSlot next;
      std::vector<std::int32_t> seen;
      static void Write(void* ctx, std::int32_t addr, std::uint8_t value) {
        auto* self = static_cast<Refusing*>(ctx);
        self->seen.push_back(addr);
        self->next.fn(self->next.ctx, addr, value);
        if (addr == 0x12) self->buffer->BUFFERR = kBuffAllocRefused;
      }
    } refusing{&buffer, buffer.GetWBUFFER(), {}};
    ScopedWriteSlot slot(buffer, WriteByteSlot{&Refusing::Write, &refusing});
    Load(Write("r", c.file), c.format, 0x10, 0x7FF);
    EXPECT_EQ(refusing.seen, (std::vector<std::int32_t>{0x10, 0x11, 0x12}));
    std::vector<std::string> captions;
    for (const auto& box : messages.boxes) captions.push_back(box.caption);
    EXPECT_EQ(captions, std::vector<std::string>{"Create buffer error"});
  }
}

// The program's progress window on a clock that moves 1 ms per reading: it
// processes messages only every few milliseconds, yet the user's cancel,
// pending until they are processed, still stops a long load.
TEST_F(FilesTest, IntelHexLoadSeesACancelPendingInTheThrottledPump) {
  struct NoBoxes final : BoxRunner {
    int MessageBox(BoxIcon, std::string_view, std::string_view, BoxButtons) override {
      return kIdOk;
    }
  } boxes;
  struct Events {
    ProgressCore* core = nullptr;
    int pumps = 0;
  } events;
  // The click on Cancel is delivered with the third round of messages.
  Pump pump{[](void* ctx) {
              auto* e = static_cast<Events*>(ctx);
              if (++e->pumps == 3) e->core->UserChcePrerusitCinnost();
            },
            &events};
  FakeClock ticking;
  ticking.SetAutoAdvance(1);
  ProgressCore core{texts, pump, boxes, ticking};
  events.core = &core;
  FileServices sv{buffer, core, dialogs, messages, texts, clock, Pump{}, fs, nullptr, {}};
  DataFiles loader{sv, log, host, options};

  std::string file;
  for (std::uint16_t a = 0; a < 0x8000; a += 4) file += Rec(a, k4);
  ASSERT_EQ(loader.LoadFileIntoBuffer(Write("long.hex", file), kFormatIntelHex, 0, 0x7FFF),
            kTransferCancelled);
  EXPECT_EQ(events.pumps, 3);
  EXPECT_EQ(Bytes(0, 4), k4);
  EXPECT_LT(loader.loaded.highest, 0x400);  // soon after the click
}

TEST_F(FilesTest, IntelHexSaveLayout) {
  std::vector<std::uint8_t> data(0x20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  Fill(0x0FFF8, std::vector<std::uint8_t>(data.begin(), data.begin() + 16));
  ASSERT_EQ(files.SaveBufferToFile(Path("b.hex"), kFormatIntelHex, 0x0FFF8, 0x10007),
            kTransferDone);
  EXPECT_EQ(Read(Path("b.hex")),
            ":020000040000FA\r\n:08FFF8000001020304050607E5\r\n"
            ":020000040001F9\r\n:0800000008090A0B0C0D0E0F9C\r\n:00000001FF\r\n");

  Fill(0, data);
  ASSERT_EQ(files.SaveBufferToFile(Path("a.hex"), kFormatIntelHex, 0, 0x1F), kTransferDone);
  EXPECT_EQ(
      Read(Path("a.hex")),
      ":020000040000FA\r\n" + Rec(0, std::vector<std::uint8_t>(data.begin(), data.begin() + 16)) +
          Rec(0x10, std::vector<std::uint8_t>(data.begin() + 16, data.end())) + ":00000001FF\r\n");

  buffer.CURRVIEW = kViewX16;
  ASSERT_EQ(files.SaveBufferToFile(Path("w.hex"), kFormatIntelHex, 0, 7), kTransferDone);
  EXPECT_EQ(Read(Path("w.hex")),
            ":020000040000FA\r\n" +
                Rec(0, std::vector<std::uint8_t>(data.begin(), data.begin() + 16)) +
                ":00000001FF\r\n");
}

TEST_F(FilesTest, IntelHexSaveCancelEndsWithoutEndRecord) {
  Fill(0, std::vector<std::uint8_t>(64, 0xAB));
  progress.cancel_at_poll = 2;
  ASSERT_EQ(files.SaveBufferToFile(Path("c.hex"), kFormatIntelHex, 0, 63), kTransferCancelled);
  const std::string text = Read(Path("c.hex"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);  // 04 record and two data records
  EXPECT_EQ(text.find(":00000001FF"), std::string::npos);
}

}  // namespace
}  // namespace ks::test

// simconv: converts a data file between the formats of the program, through
// the same loaders and savers and the same buffer.
//
//   simconv [--from FORMAT] [--at HEX] IN --to FORMAT [--start HEX] [--end HEX] OUT
//   simconv [--from FORMAT] [--at HEX] IN --checksum [--lanes 2|4] [--start HEX] [--end HEX]
//
// --checksum prints the six checksums of the range instead of saving it;
// --lanes adds them for each byte lane of a 16- or 32-bit simulator.
// FORMAT: the names of the format table (CliFormatNames); elf is loaded only.
// Exit codes: 0 the whole file was converted; 1 the load or the save failed;
// 2 bad arguments; 3 internal error; 4 the load left data of the file out
// (the output holds what was loaded).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "buffer/buffer_state.hpp"
#include "buffer/checksums.hpp"
#include "common/tool_help.hpp"
#include "files/data_files.hpp"
#include "files/format_table.hpp"
#include "platform/large_pages.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/system_clock.hpp"

namespace {

using namespace ks;

class ConsoleProgress final : public ProgressService {
 public:
  ProgressPointers& Pointers() override { return pointers_; }
  void OpenProgress() override {}
  void CloseProgress() override {}
  void UpdateProgress() override {}
  void ProgressMessage(std::string_view text) override { status_ = std::string(text); }
  void SetPointerLabel(int, std::string_view) override {}
  void PumpMessages() override {}
  bool PollCancel() override { return false; }
  bool TakeCancel() override { return false; }
  void EnableMessagePump(bool) override {}
  const std::string& Status() const { return status_; }

 private:
  ProgressPointers pointers_;
  std::string status_;
};

class ConsoleDialogs final : public DialogService {
 public:
  explicit ConsoleDialogs(ConsoleProgress& progress) : progress_(progress) {}
  int ShowMessageWindow(std::string_view, std::string_view message, std::string_view,
                        std::string_view question) override {
    Print(message.empty() ? question : message);
    return -1;
  }
  // A batch tool replaces its output like any converter.
  std::string AskContinue(std::string_view) override { return "Y"; }
  std::string Inform(std::string_view text) override {
    // A waiting warning: the status line says what happened.
    if (text == "Press (your favourite) key to continue")
      Print(progress_.Status());
    else
      Print(text);
    return "Y";
  }
  void EventSound(int) override {}

 private:
  static void Print(std::string_view text) {
    std::fprintf(stderr, "simconv: %.*s\n", static_cast<int>(text.size()), text.data());
  }
  ConsoleProgress& progress_;
};

class ConsoleMessages final : public MessageSink {
 public:
  void ErrorBox(std::string_view caption, std::string_view text, bool) override {
    std::fprintf(stderr, "simconv: %.*s %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
  }
};

class ConsoleHalt final : public HaltHandler {
 public:
  void Halt(const std::string& message) override {
    std::fprintf(stderr, "simconv: %s\n", message.c_str());
    std::exit(3);
  }
};

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPartial = 4;

std::optional<FileFormat> ParseFormat(std::string_view s) {
  const FileFormatRow* row = FindFileFormatByCliName(s);
  if (row == nullptr) return std::nullopt;
  return row->code;
}

std::optional<std::int32_t> ParseHex(const char* s) {
  if (s == nullptr || *s == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(s, &end, 16);
  if (*end != '\0' || errno != 0 || v > 0x7FFFFFFF || s[0] == '-') return std::nullopt;
  return static_cast<std::int32_t>(v);
}

constexpr const char* kUsageLine =
    "usage: simconv [--from FORMAT] [--at HEX] IN --to FORMAT [--start HEX] [--end HEX] OUT\n"
    "       simconv [--from FORMAT] [--at HEX] IN --checksum [--lanes 2|4] [--start HEX]\n"
    "               [--end HEX]\n";

int Usage() {
  std::fputs(kUsageLine, stderr);
  std::fprintf(stderr, "FORMAT: %s\n", CliFormatNames().c_str());
  return kExitUsage;
}

int AtNeedsBinary() {
  std::fprintf(stderr,
               "simconv: --at places binary input only; the other formats carry their "
               "addresses\n");
  return kExitUsage;
}

// A format the program loads but cannot write (ELF).
int NotASaveFormat(FileFormat format) {
  const FileFormatRow& row = *FindFileFormat(format);
  std::fprintf(stderr, "simconv: %.*s is not a save format; files of it can only be loaded\n",
               static_cast<int>(row.name.size()), row.name.data());
  return kExitUsage;
}

std::string Help() {
  return std::string(kUsageLine) +
         "Converts the data file IN to OUT through the program's own loaders and savers,\n"
         "or prints the checksums of a range of it.\n"
         "\n"
         "  --from FORMAT  format of IN (default: recognised from its contents)\n"
         "  --at HEX       buffer address of the first byte of a binary IN (default 0);\n"
         "                 refused for the other formats, which carry their addresses\n"
         "  --to FORMAT    format of OUT (elf is read only)\n"
         "  --start HEX    first address saved (default 0)\n"
         "  --end HEX      last address saved (default: the highest address loaded)\n"
         "  --checksum     instead of saving, print the six checksums of the range\n"
         "                 [--start, --end], one line each: label, Sum, Neg., Suppl.\n"
         "                 in four hexadecimal digits; bytes the file did not set are FF\n"
         "  --lanes 2|4    with --checksum, then the same six lines for each byte lane,\n"
         "                 lane 0 first, each starting \"Lane K \": lane K holds the bytes\n"
         "                 at addresses that leave K when divided by 2 or 4 (what each\n"
         "                 EPROM of a 16- or 32-bit simulator holds)\n"
         "  --help         show this help and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "FORMAT: " +
         CliFormatNames() +
         "\n"
         "Exit code: 0 converted whole, 1 load or save failed, 2 wrong command line,\n"
         "3 internal error, 4 data of IN left out (OUT holds what was loaded).\n";
}

// Grows the buffer to hold [0, last] (the bytes the file did not set read
// 0xFF): 0, or the exit code when `last` lies beyond the largest buffer or
// there is no memory for it.
int CoverRange(BufferState& buffer, std::int64_t last) {
  if (last > kMaxBufferSize - 16) {
    std::fprintf(stderr, "simconv: --end %llX lies beyond the largest buffer (%X)\n",
                 static_cast<unsigned long long>(last), kMaxBufferSize - 16);
    return kExitUsage;
  }
  if (last >= buffer.CBSIZE) {
    buffer.SETBUFFSIZE(last + 1);
    if (buffer.BUFFERR != kBuffOk) {
      std::fprintf(stderr, "simconv: no memory for a buffer up to %llX\n",
                   static_cast<unsigned long long>(last));
      return kExitFailed;
    }
    buffer.BSIZE = buffer.CBSIZE;
    buffer.BEND = buffer.CBSIZE - 1;
  }
  return 0;
}

// The six checksums of [first, last], one line per kind in the dialog's row
// order: label, Sum, Neg., Suppl. Bytes beyond the loaded data are 0xFF.
int PrintChecksums(BufferState& buffer, std::int32_t first, std::int64_t last, int lanes,
                   bool partial, const std::string& in) {
  if (last < first) last = first - 1;
  if (const int rc = CoverRange(buffer, last); rc != 0) return rc;
  auto print = [](const std::string& prefix, const ChecksumValues& v) {
    for (int k = 0; k < kChecksumKinds; ++k) {
      std::string line = prefix + kChecksumRowLabels[static_cast<std::size_t>(k)];
      for (int f = 0; f < kChecksumForms; ++f)
        line += " " + Hex4(ChecksumInForm(v[static_cast<std::size_t>(k)], f));
      std::printf("%s\n", line.c_str());
    }
  };
  if (lanes > 1) {
    ChecksumValues whole{};
    const std::vector<ChecksumValues> per_lane =
        ComputeLaneChecksums(buffer, first, static_cast<std::int32_t>(last), lanes, &whole);
    print("", whole);
    for (std::size_t k = 0; k < per_lane.size(); ++k)
      print("Lane " + std::to_string(k) + " ", per_lane[k]);
  } else {
    print("", ComputeChecksums(buffer, first, static_cast<std::int32_t>(last)));
  }
  if (std::fflush(stdout) != 0) return kExitFailed;
  if (partial) {
    std::fprintf(stderr, "simconv: %s was not loaded whole\n", in.c_str());
    return kExitPartial;
  }
  return 0;
}

// What the command line asks for.
struct Request {
  std::optional<FileFormat> from, to;
  std::optional<std::int32_t> at, start, end;
  std::string in, out;
  bool checksum = false;
  int lanes = 0;
};

// False when the command line is not one simconv takes.
bool ParseRequest(int argc, char** argv, Request& q) {
  auto& [from, to, at, start, end, in, out, checksum, lanes] = q;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--from" || a == "--to") {
      auto f = next ? ParseFormat(next) : std::nullopt;
      if (!f) return false;
      (a == "--from" ? from : to) = f;
      ++i;
    } else if (a == "--at" || a == "--start" || a == "--end") {
      auto v = ParseHex(next);
      if (!v) return false;
      (a == "--at" ? at : a == "--start" ? start : end) = v;
      ++i;
    } else if (a == "--checksum") {
      checksum = true;
    } else if (a == "--lanes") {
      const std::string_view v = next != nullptr ? next : "";
      if (v != "2" && v != "4") return false;
      lanes = v[0] - '0';
      ++i;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return false;
    } else if (in.empty()) {
      in = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return false;
    }
  }
  if (checksum ? (in.empty() || !out.empty() || to) : (in.empty() || out.empty() || !to))
    return false;
  return lanes == 0 || checksum;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerHelpOrVersion(argc, argv, "simconv", Help().c_str())) return 0;
  Request q;
  if (!ParseRequest(argc, argv, q)) return Usage();
  const auto& [from, to, at, start, end, in, out, checksum, lanes] = q;
  if (at && from && FindFileFormat(*from)->CarriesAddresses()) return AtNeedsBinary();
  if (to && FindFileFormat(*to)->save == nullptr) return NotASaveFormat(*to);

  ConsoleHalt halt;
  NullLogSink log;
  ConsoleMessages messages;
  TextService texts;
  BufferState buffer(halt, log, messages, texts);
  buffer.SetStorageAdvice(&AdviseLargePages);
  buffer.SETBUFFSIZE(2048);
  buffer.BSIZE = buffer.CBSIZE;
  buffer.BEND = buffer.CBSIZE - 1;
  ConsoleProgress progress;
  ConsoleDialogs dialogs(progress);
  SystemClock clock;
  PosixFileSystem fs;
  FileServices services{buffer, progress, dialogs, messages, texts, clock, Pump{}, fs, nullptr, {}};
  FileLoadOptions options;
  NullFileHost host;
  DataFiles files(services, log, host, options);

  FileFormat format = kFormatBinary;
  if (from) {
    format = *from;
  } else {
    const Recognition recognized = files.Recognize(in);
    if (recognized.outcome == Recognition::kRefused) {
      std::fprintf(stderr, "simconv: %s: %s\nsimconv: --from binary takes the file as bytes\n",
                   in.c_str(), DescribeRefusal(texts, recognized).c_str());
      return kExitFailed;
    }
    if (!recognized.Recognized()) {
      std::fprintf(stderr, "simconv: cannot open %s\n", in.c_str());
      return kExitFailed;
    }
    format = recognized.format;
  }
  const FileFormatRow& row = *FindFileFormat(format);
  if (!row.Loadable()) {
    std::fprintf(stderr, "simconv: %s is a device-programmer file type\n", in.c_str());
    return kExitFailed;
  }
  if (at && row.CarriesAddresses()) return AtNeedsBinary();
  // Formats with 16-bit addresses never grow the buffer: give them their
  // whole address space up front.
  if (row.address_space_16) {
    buffer.SETBUFFSIZE(0x10000);
    buffer.BSIZE = buffer.CBSIZE;
    buffer.BEND = buffer.CBSIZE - 1;
  }
  std::int64_t highest = -1;
  TransferResult loaded;
  if (!row.CarriesAddresses()) {
    const std::int32_t first = at.value_or(0);
    loaded = files.LoadFileIntoBuffer(in, format, first, std::max(first, buffer.CBSIZE - 1));
    highest = std::int64_t{files.state.pointer} - 1;
    if (files.state.byte_count == 0) highest = -1;
  } else {
    // The load reports the lowest and highest address written.
    loaded = files.LoadFileIntoBuffer(in, format, 0, buffer.CBSIZE - 1);
    if (files.state.highest >= files.state.lowest) highest = files.state.highest;
  }
  if (loaded != kTransferDone) {
    if (!files.state.error_reason.empty())
      std::fprintf(stderr, "simconv: %s: %s\n", in.c_str(), files.state.error_reason.c_str());
    std::fprintf(stderr, "simconv: loading %s failed (result %d)\n", in.c_str(), int{loaded});
    return kExitFailed;
  }
  const bool partial = files.state.incomplete;
  if (files.state.data_after_end_line > 0)
    std::fprintf(stderr, "simconv: %s: data after the end record (from line %d) were left out\n",
                 in.c_str(), int{files.state.data_after_end_line});
  const std::int32_t first = start.value_or(0);
  const std::int64_t last = end ? std::int64_t{*end} : highest;
  // end < start gives six zero checksums, as in the dialog.
  if (checksum) return PrintChecksums(buffer, first, last, lanes, partial, in);
  if (last < first) {
    // Every byte of the file lay beyond the largest buffer: that is data
    // left out, not a failed load.
    std::fprintf(stderr, "simconv: nothing to save%s\n",
                 partial ? ": no data of the file lie within the largest buffer" : "");
    return partial ? kExitPartial : kExitFailed;
  }
  // An end past the loaded data saves the bytes in between as FF, as the
  // checksums count them.
  if (const int rc = CoverRange(buffer, last); rc != 0) return rc;
  const TransferResult saved =
      files.SaveBufferToFile(out, *to, first, static_cast<std::int32_t>(last));
  if (saved != kTransferDone) {
    std::fprintf(stderr, "simconv: saving %s failed (result %d)\n", out.c_str(), int{saved});
    return kExitFailed;
  }
  if (partial) {
    std::fprintf(stderr, "simconv: %s was not loaded whole; %s holds what was loaded\n", in.c_str(),
                 out.c_str());
    return kExitPartial;
  }
  return 0;
}

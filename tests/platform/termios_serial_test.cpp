// The termios serial port against a pseudo-terminal: the real kernel I/O
// path (a pty carries no parity, baud or break; those paths are covered with
// a fake port where the protocol uses them).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "hw/serial_names.hpp"
#include "platform/termios_serial_port.hpp"

namespace ks {
namespace {

// Holds a pseudo-terminal pair: the test writes and reads the master side, and the port under test
// opens the slave path.
class Pty {
 public:
  Pty() {
    // Non-blocking, so ReadMaster's read never hangs once poll has said the master is readable.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // grantpt and unlockpt must come before the slave path can be opened by the port.
    grantpt(master);
    unlockpt(master);
    slave = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  // Gathers at most a few reads past `want`, waiting up to 2 s for each chunk. It stops early on a
  // timeout or a failed read, so a short result shows up as an unequal vector.
  std::vector<std::uint8_t> ReadMaster(std::size_t want) {
    std::vector<std::uint8_t> out;
    while (out.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      std::uint8_t buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  void WriteMaster(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // -1 means closed; the destructor then skips close, which PeerThatGoesAwayIsAnIoError relies on.
  int master = -1;
  std::string slave;
};

// Only a name whose ComNumber is 7 resolves to the slave path; any other name resolves to an empty
// string.
TermiosSerialPort PortFor(const Pty& pty) {
  return TermiosSerialPort([path = pty.slave](const std::string& name) {
    return ComNumber(name) == 7 ? path : std::string();
  });
}

TEST(TermiosSerialPort, CarriesBytesBothWaysIncludingFF) {
  Pty pty;
  auto port = PortFor(pty);
  port.SetPortName("COM7");
  port.SetBaudRate(115200);
  port.SetParity(SerialParity::Even);
  ASSERT_TRUE(port.Open()) << port.LastError();
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.DisplayName(), "COM7 (" + pty.slave + ")");

  // 0x00 and 0xFF are among the bytes, so the port must pass every value through without
  // translating or dropping it.
  const std::vector<std::uint8_t> out = {0x00, 0x10, 0x00, 0x10, 0xFF, 0x00};
  EXPECT_EQ(port.Write(out.data(), static_cast<int>(out.size())), 6);
  EXPECT_EQ(pty.ReadMaster(out.size()), out);

  const std::vector<std::uint8_t> in = {0x10, 0xFF, 0x00, 0x01, 0xFF, 0xFF, 0x24};
  pty.WriteMaster(in);
  ASSERT_TRUE(port.WaitForInput(2000));
  std::vector<std::uint8_t> got;
  // The pty may hand the seven bytes over in several reads, so reading goes on until all have
  // arrived or 50 tries have passed.
  for (int tries = 0; got.size() < in.size() && tries < 50; ++tries) {
    port.WaitForInput(100);
    std::uint8_t buf[16];
    const int n = port.Read(buf, sizeof buf);
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, in);
  EXPECT_FALSE(port.TakeErrors().Any());
}

TEST(TermiosSerialPort, WaitForInputHonoursItsDeadline) {
  Pty pty;
  auto port = PortFor(pty);
  port.SetPortName("COM7");
  ASSERT_TRUE(port.Open());
  const auto t0 = std::chrono::steady_clock::now();
  // 25 ms rather than 30 leaves room for clock granularity while still catching a wait that
  // returns at once.
  EXPECT_FALSE(port.WaitForInput(30));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(25));
  EXPECT_EQ(port.InputCount(), 0);
}

TEST(TermiosSerialPort, OpenFailuresSayWhy) {
  Pty pty;
  auto port = PortFor(pty);
  // COM3 resolves to an empty path, so Open fails before touching any device.
  port.SetPortName("COM3");  // unknown
  EXPECT_FALSE(port.Open());
  EXPECT_NE(port.LastError().find("COM3"), std::string::npos);

  // Every name resolves to /dev/null, which opens fine but is refused because it is not a
  // terminal.
  TermiosSerialPort not_a_tty([](const std::string&) { return std::string("/dev/null"); });
  EXPECT_FALSE(not_a_tty.Open());
  EXPECT_NE(not_a_tty.LastError().find("not a serial device"), std::string::npos);

  auto first = PortFor(pty);
  first.SetPortName("COM7");
  ASSERT_TRUE(first.Open());
  // Both ports resolve to the same slave; the second Open fails while the first still holds it.
  auto second = PortFor(pty);
  second.SetPortName("COM7");
  EXPECT_FALSE(second.Open());
  EXPECT_NE(second.LastError().find("in use"), std::string::npos);
}

// The kernel clears PARENB on a pseudo-terminal; when parity is the only
// change asked for, the C library then answers EINVAL. The line works all the
// same, at every open and every change of settings, with one remark.
TEST(TermiosSerialPort, PseudoTerminalWithoutParityStaysUsable) {
  Pty pty;
  auto port = PortFor(pty);
  port.SetPortName("COM7");
  port.SetBaudRate(115200);
  port.SetParity(SerialParity::Even);
  ASSERT_TRUE(port.Open()) << port.LastError();
  EXPECT_NE(port.TakeNotice().find("carries no parity"), std::string::npos);
  port.Close();
  ASSERT_TRUE(port.Open()) << port.LastError();  // the line is already at 115200
  // Asking again for the same rate and parity inside an update must not raise a mode error, set
  // LastError or give the notice a second time.
  port.BeginUpdate();
  port.SetBaudRate(115200);
  port.SetParity(SerialParity::Even);
  port.EndUpdate();
  EXPECT_FALSE(port.TakeErrors().mode);
  EXPECT_EQ(port.LastError(), "");
  EXPECT_EQ(port.TakeNotice(), "");  // said once for the device
  const std::uint8_t byte = 0x5A;
  EXPECT_EQ(port.Write(&byte, 1), 1);
  EXPECT_EQ(pty.ReadMaster(1), std::vector<std::uint8_t>{0x5A});
}

TEST(TermiosSerialPort, WhatTheLineTookDecides) {
  // The requested line: raw mode, 8 data bits, even parity, receiver on, modem lines ignored,
  // 115200 baud.
  termios wanted{};
  cfmakeraw(&wanted);
  wanted.c_cflag = (wanted.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8 | PARENB | CREAD | CLOCAL;
  cfsetispeed(&wanted, B115200);
  cfsetospeed(&wanted, B115200);
  // Builds a variant of `wanted` with the given flags cleared, then set, and the given speed.
  auto with = [&](tcflag_t clear, tcflag_t set, speed_t speed) {
    termios t = wanted;
    t.c_cflag = (t.c_cflag & ~clear) | set;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return t;
  };
  termios no_parity_wanted = wanted;
  no_parity_wanted.c_cflag &= ~static_cast<tcflag_t>(PARENB);
  struct Case {
    const char* what;
    termios wanted, got;
    bool pty, accepted, parity_dropped;
    const char* reason;
  };
  // A line without parity is accepted only on a pty, and then reported as dropped. When both rate
  // and parity differ, the rate is the reason given.
  const Case cases[] = {
      {"all taken", wanted, wanted, false, true, false, ""},
      {"pty drops parity", wanted, with(PARENB, 0, B115200), true, true, true, ""},
      {"uart drops parity", wanted, with(PARENB, 0, B115200), false, false, false,
       "even parity not taken"},
      {"rate not taken", wanted, with(0, 0, B57600), true, false, false, "115200 baud not taken"},
      {"rate and parity", wanted, with(PARENB, 0, B9600), true, false, false,
       "115200 baud not taken"},
      {"character size", wanted, with(CSIZE, CS7, B115200), false, false, false,
       "8 data bits not taken"},
      {"stop bits", wanted, with(0, CSTOPB, B115200), false, false, false, "1 stop bits not taken"},
      {"parity forced on", no_parity_wanted, wanted, true, false, false,
       "parity cannot be switched off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LineCheck r = CheckLineSettings(c.wanted, c.got, c.pty);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.parity_dropped, c.parity_dropped);
    EXPECT_EQ(r.reason, c.reason);
  }
}

TEST(TermiosSerialPort, PeerThatGoesAwayIsAnIoError) {
  // Kept on the heap only so the master side can be closed while the port is still open.
  auto pty = std::make_unique<Pty>();
  auto port = PortFor(*pty);
  port.SetPortName("COM7");
  ASSERT_TRUE(port.Open());
  close(pty->master);
  pty->master = -1;
  // With the master gone, the wait reports no input and the port flags an I/O error.
  EXPECT_FALSE(port.WaitForInput(200));
  EXPECT_TRUE(port.TakeErrors().io);
}

}  // namespace
}  // namespace ks

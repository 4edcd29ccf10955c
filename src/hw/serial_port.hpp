#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ks {

// Error conditions the serial line reports; read and cleared together.
struct SerialErrors {
  bool framing = false;
  bool parity = false;
  bool overrun = false;
  bool brk = false;          // a break was received
  bool io = false;           // the device failed (unplugged, closed by the other side)
  bool mode = false;         // the requested settings were refused
  bool rx_overflow = false;  // the input queue overflowed
  bool tx_full = false;      // the output queue is full
  bool Any() const {
    return framing || parity || overrun || brk || io || mode || rx_overflow || tx_full;
  }
};

enum class SerialParity : char { None = 'N', Even = 'E' };
enum class SerialFlow { None, Hardware };

// The one serial line the program drives. Settings changed between
// BeginUpdate and EndUpdate take effect together when the last update ends
// (or at once outside an update, and at Open).
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  virtual void SetPortName(const std::string& name) = 0;  // "COM3"
  virtual std::string PortName() const = 0;
  // The name with the device behind it, for logs and dialogs: "COM3 (/dev/ttyUSB0)".
  virtual std::string DisplayName() const = 0;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool Connected() const = 0;
  // Why the last Open failed, or why the line refused the settings last
  // applied, for the log ("" when neither happened).
  virtual std::string LastError() const = 0;
  // A remark about the line worth one log line (a line that cannot carry
  // the parity asked for); given once per device, "" afterwards.
  virtual std::string TakeNotice() { return {}; }
  // What tells the device the last Open reached from one that later takes
  // its name (an adapter plugged in again, a new pseudo-terminal); "" while
  // the line is closed.
  virtual std::string DeviceIdentity() const = 0;
  // A number that changes with every connection to a line whose far end
  // others can use while it is not connected (a network export serves
  // whichever program connects): 0 for a local device. While it changes,
  // nothing the program sent before can be relied on.
  virtual std::uint64_t ConnectionNumber() const { return 0; }

  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void SetBaudRate(std::uint32_t baud) = 0;  // 57600 or 115200
  virtual std::uint32_t BaudRate() const = 0;
  virtual void SetDataBits(int bits) = 0;  // 8
  virtual void SetStopBits(int bits) = 0;  // 1
  virtual void SetParity(SerialParity parity) = 0;
  virtual SerialParity Parity() const = 0;
  virtual void SetFlowControl(SerialFlow flow) = 0;
  virtual void SetRtsHandshake(bool on) = 0;

  virtual int InputCount() = 0;                          // bytes waiting to be read
  virtual int OutputCount() = 0;                         // bytes not yet sent
  virtual int Read(std::uint8_t* out, int n) = 0;        // what is there, up to n
  virtual int Write(const std::uint8_t* in, int n) = 0;  // bytes accepted
  // Blocks until at least one byte is waiting or `ms` milliseconds passed.
  virtual bool WaitForInput(std::uint32_t ms) = 0;
  virtual SerialErrors TakeErrors() = 0;
  virtual void SetBreak(bool on) = 0;
  // Called when a break arrives on the line.
  virtual void OnBreak(std::function<void()> handler) = 0;
};

}  // namespace ks

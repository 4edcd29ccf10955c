#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "hw/serial_port.hpp"
#include "hw/serial_url.hpp"

struct telnet_t;
union telnet_event_t;

namespace ks {

// A serial line on another host, reached over TCP (see SerialUrl). Over
// RFC 2217 the rate, data bits, parity and stop bits are set on the remote
// port and acknowledged by it, and Open purges it, as termios does with a
// local line; a raw socket carries the bytes only, and a setting it cannot
// make is remarked once. Every wait is bounded: a host that does not answer,
// a connection dropped or refused, a remote that refuses a setting or sends
// nonsense end as a closed line with the reason in LastError().
class NetworkSerialPort final : public SerialPort {
 public:
  using Resolver = std::function<std::string(const std::string& name)>;
  // How long a connection and the remote's acknowledgements may take.
  static constexpr int kConnectMs = 2000;
  static constexpr int kAnswerMs = 1000;

  explicit NetworkSerialPort(Resolver resolver);
  ~NetworkSerialPort() override;
  NetworkSerialPort(const NetworkSerialPort&) = delete;
  NetworkSerialPort& operator=(const NetworkSerialPort&) = delete;

  void SetPortName(const std::string& name) override;
  std::string PortName() const override { return name_; }
  std::string DisplayName() const override;
  bool Open() override;
  void Close() override;
  bool Connected() const override { return fd_ >= 0; }
  std::string LastError() const override { return last_error_; }
  std::string TakeNotice() override;
  std::string DeviceIdentity() const override { return fd_ >= 0 ? device_ : std::string(); }
  std::uint64_t ConnectionNumber() const override { return fd_ >= 0 ? connection_ : 0; }

  void BeginUpdate() override { ++updates_; }
  void EndUpdate() override;
  void SetBaudRate(std::uint32_t baud) override;
  std::uint32_t BaudRate() const override { return baud_; }
  void SetDataBits(int bits) override;
  void SetStopBits(int bits) override;
  void SetParity(SerialParity parity) override;
  SerialParity Parity() const override { return parity_; }
  void SetFlowControl(SerialFlow flow) override;
  void SetRtsHandshake(bool on) override;

  int InputCount() override;
  int OutputCount() override { return 0; }  // Write sends before it returns
  int Read(std::uint8_t* out, int n) override;
  int Write(const std::uint8_t* in, int n) override;
  bool WaitForInput(std::uint32_t ms) override;
  SerialErrors TakeErrors() override;
  void SetBreak(bool on) override;
  void OnBreak(std::function<void()> handler) override { on_break_ = std::move(handler); }

  // What came from the remote, as the socket gave it: the data goes to the
  // input queue, the telnet commands and RFC 2217 answers are taken in.
  // Public for the fuzz target, which feeds it without a socket.
  void Receive(const std::uint8_t* bytes, std::size_t n);
  // The telnet side without a connection, as Open starts it (for the fuzz
  // target); `send` gets what the client would send.
  void StartProtocol(SerialUrl::Kind kind, std::function<void(const char*, std::size_t)> send);

 private:
  // A setting changed: it takes effect now, or when the last update ends.
  void Changed();
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Event(telnet_event_t& event);
  void Send(const char* bytes, std::size_t n);
  // Waits up to `ms` for the socket and takes what it holds; false when the
  // connection is gone.
  bool Poll(int ms);
  bool Connect(const SerialUrl& url);
  // One connection and its setting up; false with the reason kept, and
  // dropped_ set when the remote dropped the connection meanwhile.
  bool Attempt(const SerialUrl& url);
  void Fail(const std::string& why);
  void ComPort(std::uint8_t command, const std::uint8_t* value, std::size_t n);
  // Sends the settings and waits for the remote to acknowledge them.
  bool ApplySettings();
  // Waits until `done` or `ms` passed or the connection ended.
  bool WaitFor(const std::function<bool()>& done, int ms);
  void StopProtocol();

  Resolver resolver_;
  std::string name_ = "COM1";
  std::string device_;
  std::uint64_t connection_ = 0;  // of the open connection (ConnectionNumber)
  std::string last_error_;
  std::string notice_;
  std::set<std::string> noticed_;
  SerialUrl::Kind kind_ = SerialUrl::Kind::Rfc2217;
  int fd_ = -1;
  telnet_t* telnet_ = nullptr;
  std::function<void(const char*, std::size_t)> send_;
  int updates_ = 0;
  bool dirty_ = false;
  std::uint32_t baud_ = 9600;
  int data_bits_ = 8, stop_bits_ = 1;
  SerialParity parity_ = SerialParity::None;
  std::deque<std::uint8_t> queue_;
  SerialErrors errors_;
  std::function<void()> on_break_;
  // The remote's state of the RFC 2217 negotiation.
  bool broken_ = false;
  bool dropped_ = false;   // the connection failed or the remote broke the protocol
  bool com_port_ = false;  // it agreed to the serial port option
  bool com_port_refused_ = false;
  std::optional<std::uint32_t> ack_baud_;
  std::optional<std::uint8_t> ack_data_, ack_parity_, ack_stop_;
  bool ack_purge_ = false;
};

}  // namespace ks

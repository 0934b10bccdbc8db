// One accepted connection of the command host as the HTTP library reads and
// writes it, with read and write timeouts, and with a bound on each request's
// header block: the library itself reads header lines without limit, and it
// does so before any handler can check the token.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::host {

// A request line and header lines beyond these make the header block refused.
inline constexpr std::size_t kMaxHeaderBlockBytes = std::size_t{64} << 10;
inline constexpr std::size_t kMaxHeaderLines = 100;

class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int socket, std::chrono::microseconds read_timeout,
                   std::chrono::microseconds write_timeout);

  // Whether a request starts within `wait` (kept-alive connections idle here).
  bool wait_for_request(std::chrono::milliseconds wait);
  // The next bytes read start a request: its header block is counted anew.
  void begin_request();
  // Whether the request's header block went beyond the limits. From then on
  // reads fail and nothing the library writes is sent.
  bool header_block_refused() const { return refused_; }
  // Sends `text` as it is, refused or not.
  void send_raw(std::string_view text);
  // Ends the connection after a refusal without resetting it: what the client
  // still sends is read and dropped for a while, so that it reads the reply.
  void drain();

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  bool wait_readable(std::chrono::milliseconds wait) const;
  // Counts the header block's bytes among `size` bytes at `data` that are
  // being handed out; false when the limits are passed.
  bool count_header_bytes(const char* data, std::size_t size);

  int socket_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  std::vector<char> buffer_;
  std::size_t buffer_start_ = 0;
  std::size_t buffer_end_ = 0;
  bool in_header_block_ = false;
  bool refused_ = false;
  std::size_t header_bytes_ = 0;
  std::size_t header_lines_ = 0;  // lines ended so far, the request line included
  std::size_t line_bytes_ = 0;    // of the current line
  bool line_began_with_cr_ = false;
};

}  // namespace kv::host

/*
 * Wraps one accepted socket for the HTTP library. Reads go through a 16 KiB buffer, and every byte
 * handed out while a request's header block is open is counted. Passing 64 KiB or 100 header lines
 * sets `refused_`, after which reads, library writes and readiness checks fail. The server calls
 * wait_for_request and then begin_request before each request, and checks header_block_refused
 * afterwards. It sends its own 431 with send_raw, and calls drain before closing.
 */
#include "tools/host/connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kv::host {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A single recv fills at most this much, and counting happens per handed-out slice.
constexpr std::size_t kBufferBytes = 16 << 10;
// What a refused request may still send before the connection ends: room for
// a whole body of the largest size accepted, sent before the reply is read.
constexpr std::size_t kMaxDrainBytes = std::size_t{32} << 20;
// With kMaxDrainBytes, this bounds how long a refused connection can keep its thread.
constexpr std::chrono::seconds kMaxDrainTime{30};

// Any ready count above zero returns true, so an error or hang-up also does, and the following
// recv reports it. A poll interrupted by a signal is retried with the full wait again.
bool wait_for(int socket, short events, milliseconds wait) {
  pollfd one{socket, events, 0};
  while (true) {
    const int ready = ::poll(&one, 1, static_cast<int>(wait.count()));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

// For other address families `ip` becomes empty and `port` is left unchanged.
void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

// duration_cast truncates, so a 1,500 µs timeout becomes 1 ms, and anything under 1 ms becomes 0,
// which makes poll return at once.
ConnectionStream::ConnectionStream(int socket, std::chrono::microseconds read_timeout,
                                   std::chrono::microseconds write_timeout)
    : socket_(socket),
      read_timeout_(duration_cast<milliseconds>(read_timeout)),
      write_timeout_(duration_cast<milliseconds>(write_timeout)),
      buffer_(kBufferBytes) {}

// Bytes already buffered, such as a pipelined next request, count as a started request without
// waiting.
bool ConnectionStream::wait_for_request(milliseconds wait) {
  return buffer_start_ < buffer_end_ || wait_for(socket_, POLLIN, wait);
}

// Must come before each request's first read; otherwise counting stays off, or carries the
// previous request's totals.
void ConnectionStream::begin_request() {
  in_header_block_ = true;
  header_bytes_ = 0;
  header_lines_ = 0;
  line_bytes_ = 0;
  line_began_with_cr_ = false;
}

bool ConnectionStream::wait_readable(milliseconds wait) const {
  return buffer_start_ < buffer_end_ || wait_for(socket_, POLLIN, wait);
}

bool ConnectionStream::is_readable() const { return !refused_ && wait_readable(read_timeout_); }

bool ConnectionStream::is_writable() const {
  return !refused_ && wait_for(socket_, POLLOUT, write_timeout_);
}

bool ConnectionStream::count_header_bytes(const char* data, std::size_t size) {
  // Counting stops when the block ends, so body bytes are never counted. The byte that passes 64
  // KiB refuses at once, even in the middle of a line.
  for (std::size_t i = 0; i < size && in_header_block_; ++i) {
    if (++header_bytes_ > kMaxHeaderBlockBytes) return false;
    if (data[i] != '\n') {
      if (line_bytes_++ == 0) line_began_with_cr_ = data[i] == '\r';
      continue;
    }
    // The library ends the block at the first line that is exactly CR LF.
    const bool blank = line_bytes_ == 1 && line_began_with_cr_;
    // A blank first line is counted as a line instead of ending a block that has not begun.
    if (blank && header_lines_ > 0) {
      in_header_block_ = false;
    } else if (++header_lines_ > kMaxHeaderLines + 1) {  // the request line is not a header
      return false;
    }
    line_bytes_ = 0;
  }
  return true;
}

// Counting happens before copying, so bytes past a limit never reach the library. A recv result of
// 0 is passed on as end of stream.
ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (refused_) return -1;
  if (buffer_start_ == buffer_end_) {
    if (!wait_readable(read_timeout_)) return -1;
    ssize_t got = 0;
    do {
      got = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return got;
    buffer_start_ = 0;
    buffer_end_ = static_cast<std::size_t>(got);
  }
  const std::size_t taken = std::min(size, buffer_end_ - buffer_start_);
  const char* data = buffer_.data() + buffer_start_;
  if (!count_header_bytes(data, taken)) {
    refused_ = true;
    return -1;
  }
  std::memcpy(ptr, data, taken);
  buffer_start_ += taken;
  return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  // May send only part of `ptr`, returning that count to the library.
  if (refused_ || !wait_for(socket_, POLLOUT, write_timeout_)) return -1;
  ssize_t sent = 0;
  do {
    sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void ConnectionStream::send_raw(std::string_view text) {
  // Ignores `refused_`, and stops quietly on an error or on a write timeout.
  while (!text.empty() && wait_for(socket_, POLLOUT, write_timeout_)) {
    const ssize_t sent = ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void ConnectionStream::drain() {
  ::shutdown(socket_, SHUT_WR);
  const Clock::time_point end = Clock::now() + kMaxDrainTime;
  std::size_t dropped = 0;
  while (dropped < kMaxDrainBytes && Clock::now() < end &&
         wait_for(socket_, POLLIN, read_timeout_)) {
    const ssize_t got = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    dropped += static_cast<std::size_t>(got);
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // When getpeername fails, `ip` and `port` keep whatever values they had.
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    address_text(address, ip, port);
  }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    address_text(address, ip, port);
  }
}

}  // namespace kv::host

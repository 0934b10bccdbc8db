#include "tools/host/host_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "core/commands/blocking_pool.h"
#include "shell/command_bridge.h"
#include "shell/front_end_file.h"
#include "shell/route.h"
#include "tools/host/connection_stream.h"
#include "tools/host/token.h"

namespace kv::host {
namespace {

constexpr const char* kCookieName = "korvelanth_token";
constexpr const char* kTokenHeader = "X-Korvelanth-Token";
// Long enough that an idle page polls rarely, well below any client timeout.
constexpr std::chrono::seconds kEventWait{20};
// Each connection holds a thread for as long as it is open (the server reads
// requests with blocking calls), so idle, trickling and long-polling
// connections each hold only their own.
constexpr std::size_t kMaxConnectionThreads = 512;
// A pause this long inside a request ends its connection.
constexpr std::chrono::seconds kReadTimeout{2};
constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;
// Connections the kernel completes before the server accepts them.
constexpr int kListenBacklog = 1024;

std::string header_block_reply() {
  constexpr std::string_view message = "request headers beyond 64 KiB or 100 lines";
  return "HTTP/1.1 431 Request Header Fields Too Large\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "Content-Length: " +
         std::to_string(message.size()) + "\r\nConnection: close\r\n\r\n" + std::string(message);
}

// Serves every accepted connection on a thread of its own, up to
// kMaxConnectionThreads at once; further connections wait for one to end.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { threads_.submit(std::move(fn), nullptr); }
  void shutdown() override { threads_.shutdown(); }

 private:
  BlockingPool threads_{kMaxConnectionThreads};
};

// The body goes out from the reply's own buffer, which may be a cached page
// of a gigabyte: the response holds a reference to it, never a copy. A body
// sent through a provider of known length is also never compressed again by
// the library on every request.
void send(httplib::Response& response, const shell::HttpReply& reply) {
  response.status = reply.status;
  if (!reply.content_security_policy.empty()) {
    response.set_header("Content-Security-Policy", reply.content_security_policy);
  }
  if (!reply.content_encoding.empty()) {
    response.set_header("Content-Encoding", reply.content_encoding);
  }
  if (reply.body->empty()) {
    response.set_content("", 0, reply.content_type);
    return;
  }
  SharedBytes body = reply.body;
  response.set_content_provider(
      body->size(), reply.content_type,
      [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(reinterpret_cast<const char*>(body->data()) + offset, length);
      });
}

void send_error(httplib::Response& response, int status, std::string_view message) {
  send(response, shell::text_error_reply(status, message));
}

std::string cookie_value(const httplib::Request& request, std::string_view name) {
  const std::string header = request.get_header_value("Cookie");
  std::string_view rest = header;
  while (!rest.empty()) {
    std::size_t end = rest.find(';');
    std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
  }
  return {};
}

// The request's path as sent, before any decoding, without its query.
std::string raw_path(const httplib::Request& request) {
  return request.target.substr(0, request.target.find('?'));
}

}  // namespace

HostServer::HostServer(std::string token) : token_(std::move(token)) {
  server_.new_task_queue = [] { return new ConnectionThreads(); };
  server_.ends_connection = [this](const httplib::Request& request) {
    return refusal(request).has_value();
  };
  // Replies go out as a header write and a body write; without this the body
  // waits for the client's delayed acknowledgement on a kept-alive connection.
  server_.set_tcp_nodelay(true);
  server_.set_read_timeout(kReadTimeout);
  server_.set_payload_max_length(kMaxBodyBytes);
  server_.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        return allowed(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                          : httplib::Server::HandlerResponse::Handled;
      });
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string path = raw_path(request);
    if (path == "/test/calls") {
      send(response, shell::json_reply(shell_.calls().dump()));
      return;
    }
    shell::Route route = shell::route_request(path);
    if (route.kind != shell::Route::Kind::kFile) {
      send_error(response, 405, "use POST");
      return;
    }
    // The stored Brotli stream for a client that takes it, else its decoded bytes.
    const bool brotli = shell::accepts_brotli(request.get_header_value("Accept-Encoding"));
    response.set_header("Vary", "Accept-Encoding");
    send(response,
         shell::front_end_file_reply(
             route.target, brotli ? shell::FileEncoding::kBrotli : shell::FileEncoding::kIdentity));
  });
  server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string path = raw_path(request);
    if (path.starts_with("/test/")) {
      serve_test(path.substr(6), request, response);
      return;
    }
    shell::Route route = shell::route_request(path);
    switch (route.kind) {
      case shell::Route::Kind::kCommand:
        serve_command(route.target, request, response);
        return;
      case shell::Route::Kind::kShell:
        serve_shell(route.target, request, response);
        return;
      case shell::Route::Kind::kFile:
        break;
    }
    send_error(response, 405, "use GET");
  });
}

Result<int> HostServer::bind_loopback() {
  int port = server_.bind_to_any_port("127.0.0.1");
  if (port <= 0) return Err("cannot bind a port on 127.0.0.1");
  if (!server_.widen_backlog(kListenBacklog)) return Err("cannot listen on 127.0.0.1");
  port_ = port;
  return port;
}

bool HostServer::run() { return server_.listen_after_bind(); }

// Listening again on a listening socket only changes its backlog.
bool HostServer::Server::widen_backlog(int backlog) const {
  return ::listen(svr_sock_, backlog) == 0;
}

bool HostServer::Server::process_and_close_socket(socket_t sock) {
  using std::chrono::microseconds;
  using std::chrono::seconds;
  ConnectionStream stream(sock, seconds(read_timeout_sec_) + microseconds(read_timeout_usec_),
                          seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
  bool served = false;
  bool refused = false;
  for (std::size_t left = keep_alive_max_count_;
       left > 0 && !refused && is_running() &&
       stream.wait_for_request(seconds(keep_alive_timeout_sec_));
       --left) {
    stream.begin_request();
    bool closed = false;
    served = process_request(stream, left == 1, closed, [&](httplib::Request& request) {
      refused = ends_connection(request);
    });
    if (stream.header_block_refused()) {
      stream.send_raw(header_block_reply());
      refused = true;
    }
    if (!served || closed) break;
  }
  if (refused) stream.drain();
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

namespace {

// A Content-Length is digits only; several must agree, as readers that took
// different ones would split the stream into different requests.
std::optional<HostServer::Refusal> content_length_refusal(const httplib::Request& request) {
  const std::size_t count = request.get_header_value_count("Content-Length");
  if (count == 0) return std::nullopt;
  const std::string first = request.get_header_value("Content-Length", 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string value = request.get_header_value("Content-Length", i);
    if (value.empty() || !std::all_of(value.begin(), value.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; })) {
      return HostServer::Refusal{400, "a Content-Length that is not a number"};
    }
    if (value != first) return HostServer::Refusal{400, "different Content-Length headers"};
  }
  const std::size_t digits = first.find_first_not_of('0');
  const std::string limit = std::to_string(kMaxBodyBytes);
  const std::string_view length =
      digits == std::string::npos ? std::string_view("0") : std::string_view(first).substr(digits);
  if (length.size() > limit.size() || (length.size() == limit.size() && length > limit)) {
    return HostServer::Refusal{413, "the request body is larger than 16 MiB"};
  }
  return std::nullopt;
}

}  // namespace

// Refuses requests whose Host is not this loopback server (which defeats DNS
// rebinding), requests with several Host headers, whose readers may disagree
// on which one counts, requests without the token, chunked bodies, which the
// body size limit does not cover, and bodies whose length is unclear or too
// large, at once rather than after reading them.
std::optional<HostServer::Refusal> HostServer::refusal(const httplib::Request& request) const {
  if (request.get_header_value_count("Host") > 1) return Refusal{400, "more than one Host header"};
  if (request.has_header("Transfer-Encoding")) {
    return Refusal{411, "a request body needs a Content-Length"};
  }
  if (auto length = content_length_refusal(request)) return length;
  const std::string host = request.get_header_value("Host");
  const std::string port = ":" + std::to_string(port_);
  if (host != "127.0.0.1" + port && host != "localhost" + port) {
    return Refusal{403, "forbidden host"};
  }
  if ((request.has_param("token") && same_token(request.get_param_value("token"), token_)) ||
      same_token(request.get_header_value(kTokenHeader), token_) ||
      same_token(cookie_value(request, kCookieName), token_)) {
    return std::nullopt;
  }
  return Refusal{403, "forbidden"};
}

bool HostServer::allowed(const httplib::Request& request, httplib::Response& response) const {
  if (auto refused = refusal(request)) {
    send_error(response, refused->status, refused->message);
    response.set_header("Connection", "close");
    return false;
  }
  if (request.has_param("token") && same_token(request.get_param_value("token"), token_)) {
    response.set_header("Set-Cookie", std::string(kCookieName) + "=" + token_ +
                                          "; Path=/; HttpOnly; SameSite=Strict");
  }
  return true;
}

void HostServer::serve_command(const std::string& name, const httplib::Request& request,
                               httplib::Response& response) {
  auto args = shell::command_args_from_body(request.get_header_value("Content-Type"), request.body);
  if (!args.ok()) {
    send_error(response, 400, args.error());
    return;
  }
  auto reply = std::make_shared<std::promise<shell::HttpReply>>();
  std::future<shell::HttpReply> answered = reply->get_future();
  {
    std::lock_guard one_at_a_time(dispatch_mutex_);
    shell::dispatch_command(name, std::move(*args),
                            [reply](shell::HttpReply r) { reply->set_value(std::move(r)); });
  }
  send(response, answered.get());
}

void HostServer::serve_shell(const std::string& name, const httplib::Request& request,
                             httplib::Response& response) {
  if (name == "events") {
    send(response, shell::json_reply(shell_.wait_events(kEventWait).dump()));
    return;
  }
  auto args = shell::json_request_body(request.body);
  if (!args.ok()) {
    send_error(response, 400, args.error());
    return;
  }
  auto result = shell_.call(name, *args);
  if (!result.ok()) {
    send_error(response, 400, result.error());
    return;
  }
  send(response, shell::json_reply(result->dump()));
}

void HostServer::serve_test(const std::string& name, const httplib::Request& request,
                            httplib::Response& response) {
  auto body = shell::json_request_body(request.body);
  if (!body.ok()) {
    send_error(response, 400, body.error());
    return;
  }
  Status done = Err("no test facility " + name);
  if (name == "answers") done = shell_.add_answers(*body);
  if (name == "event") done = shell_.push_event(*body);
  if (!done.ok()) {
    send_error(response, 400, done.error());
    return;
  }
  send(response, shell::json_reply("null"));
}

}  // namespace kv::host

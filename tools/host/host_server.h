// The command host: the embedded front end, the commands under /ipc/ and the
// shell facilities under /shell/ over HTTP on 127.0.0.1, for browser tests and
// headless use. Every request must carry the run's token (the query parameter
// "token", which also sets a cookie for the page's own requests, the cookie, or
// the header "X-Korvelanth-Token") and a loopback Host; /test/ scripts the
// shell's dialogs and drops.
#pragma once

#include <httplib.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "tools/host/scripted_shell.h"

namespace kv::host {

class HostServer {
 public:
  explicit HostServer(std::string token);

  // Binds 127.0.0.1 on a free port and returns the port.
  Result<int> bind_loopback();
  // Serves until the process ends; false when the server failed.
  bool run();

  struct Refusal {
    int status;
    std::string_view message;
  };

 private:
  // Why the request is refused before any handler runs, if it is.
  std::optional<Refusal> refusal(const httplib::Request& request) const;
  bool allowed(const httplib::Request& request, httplib::Response& response) const;
  void serve_command(const std::string& name, const httplib::Request& request,
                     httplib::Response& response);
  void serve_shell(const std::string& name, const httplib::Request& request,
                   httplib::Response& response);
  void serve_test(const std::string& name, const httplib::Request& request,
                  httplib::Response& response);

  // The library listens with a backlog of 5: a burst of connections beyond
  // that waits a second or more for the kernel to retry each one. Its
  // connections are read through a ConnectionStream, which bounds each header
  // block, and end after a refused request, whose body may be unread.
  class Server : public httplib::Server {
   public:
    bool widen_backlog(int backlog) const;
    // Whether the connection ends after this request's reply.
    std::function<bool(const httplib::Request&)> ends_connection;

   private:
    bool process_and_close_socket(socket_t sock) override;
  };

  std::string token_;
  int port_ = 0;
  // Held while a command is dispatched. The desktop program dispatches on its
  // one main thread, where quick commands (record writes included) run to
  // completion; this lock gives the host's request threads the same order.
  // Slow commands only hand their work over inside it.
  std::mutex dispatch_mutex_;
  Server server_;
  ScriptedShell shell_;
};

}  // namespace kv::host

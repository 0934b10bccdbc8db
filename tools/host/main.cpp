// korvelanth-host [path]: serves the reader's front end and commands on
// 127.0.0.1 and prints the address to open, token included. SIGTERM or SIGINT
// ends it after its temporary folder is removed.

#include <iostream>

#include "core/commands/launch_path.h"
#include "tools/host/host_server.h"
#include "tools/host/stop_signals.h"
#include "tools/host/token.h"

int main(int argc, char** argv) {
  kv::host::handle_stop_signals();
  kv::set_launch_args(argc, argv);
  auto token = kv::host::make_token();
  if (!token.ok()) {
    std::cerr << "korvelanth-host: " << token.error() << "\n";
    return 1;
  }
  kv::host::HostServer server(*token);
  auto port = server.bind_loopback();
  if (!port.ok()) {
    std::cerr << "korvelanth-host: " << port.error() << "\n";
    return 1;
  }
  std::cout << "http://127.0.0.1:" << *port << "/?token=" << *token << std::endl;
  if (!server.run()) {
    std::cerr << "korvelanth-host: the server stopped with an error\n";
    return 1;
  }
  return 0;
}

// korvelanth [path]: the desktop reader.

#include "app/run.h"
#include "core/commands/launch_path.h"

int main(int argc, char** argv) {
  kv::set_launch_args(argc, argv);
  return kv::app::run();
}

#include <memory>
#include <mutex>

#include "core/commands/dispatch.h"
#include "shell/command_bridge.h"

namespace kv::shell {
namespace {

// Delivers one reply; if the command drops its reply channel unanswered, the
// last owner's destructor answers for it so that no request hangs.
class PendingReply {
 public:
  PendingReply(std::string name, HttpReplySink done)
      : name_(std::move(name)), done_(std::move(done)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { answer(text_error_reply(500, "Command " + name_ + " ended without a reply")); }

  void answer(HttpReply reply) {
    HttpReplySink done;
    {
      std::lock_guard lock(mutex_);
      done = std::move(done_);
      done_ = nullptr;
    }
    if (done) done(std::move(reply));
  }

 private:
  std::string name_;
  std::mutex mutex_;
  HttpReplySink done_;
};

}  // namespace

void dispatch_command(const std::string& name, CommandArgs args, HttpReplySink done) {
  auto pending = std::make_shared<PendingReply>(name, std::move(done));
  CommandCall call{name, std::move(args), ReplyChannel([pending](CommandReply reply) {
                     pending->answer(http_reply_for(std::move(reply)));
                   })};
  if (!invoke_handler(std::move(call))) {
    pending->answer(text_error_reply(404, command_not_found_message(name)));
  }
}

}  // namespace kv::shell

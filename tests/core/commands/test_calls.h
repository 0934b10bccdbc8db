// Builds command calls for tests and captures their replies.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/commands/command_call.h"
#include "core/commands/dispatch.h"

namespace kv::testing {

// Collects replies from any thread; wait_for blocks until n have arrived.
class ReplyLog {
 public:
  ReplyChannel channel(const std::string& tag = "") {
    return ReplyChannel([this, tag](CommandReply reply) {
      std::lock_guard lock(mutex_);
      replies_.push_back({tag, std::move(reply), std::this_thread::get_id()});
      arrived_.notify_all();
    });
  }

  struct Entry {
    std::string tag;
    CommandReply reply;
    std::thread::id thread;
  };

  std::vector<Entry> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return replies_.size() >= count; });
    return replies_;
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return replies_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Entry> replies_;
};

inline CommandCall make_call(std::string name, const std::string& json_args, ReplyChannel reply) {
  return CommandCall{std::move(name), Json::parse(json_args), std::move(reply)};
}

// Runs command `name` through the dispatcher and waits for its reply.
inline CommandReply dispatched(const std::string& name, const Json& args = Json::object()) {
  ReplyLog log;
  EXPECT_TRUE(invoke_handler(make_call(name, args.dump(), log.channel()))) << name;
  return log.wait_for(1)[0].reply;
}

}  // namespace kv::testing

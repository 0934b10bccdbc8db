// One call of a named command as the shell delivers it, and its reply.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "core/base/bytes.h"
#include "core/base/json_reader.h"

namespace kv {

// A command's reply: compact JSON text, raw bytes, or an error message.
struct CommandReply {
  enum class Kind { kJson, kBytes, kError };

  static CommandReply json(std::string text) { return {Kind::kJson, std::move(text), {}}; }
  static CommandReply bytes(SharedBytes data) { return {Kind::kBytes, {}, std::move(data)}; }
  static CommandReply error(std::string message) { return {Kind::kError, std::move(message), {}}; }

  Kind kind;
  std::string text;  // the JSON text or the error message
  SharedBytes data;  // the raw bytes, possibly also held by a cache
};

// Accepts exactly one reply, from any thread; later replies are dropped.
class ReplyChannel {
 public:
  using Sink = std::function<void(CommandReply)>;

  explicit ReplyChannel(Sink sink) : sink_(std::move(sink)) {}
  ReplyChannel(ReplyChannel&&) = default;
  ReplyChannel& operator=(ReplyChannel&&) = default;
  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;

  void send(CommandReply reply) {
    if (!sink_) return;
    Sink sink = std::move(sink_);
    sink_ = nullptr;
    sink(std::move(reply));
  }

 private:
  Sink sink_;
};

// The arguments: parsed JSON, or a raw byte body (which no command accepts).
using CommandArgs = std::variant<Json, Bytes>;

struct CommandCall {
  std::string name;
  CommandArgs args;
  ReplyChannel reply;
};

// A command's operation: decodes the call's arguments, runs and returns the
// reply.
using CommandEntry = CommandReply (*)(const CommandCall& call);

}  // namespace kv

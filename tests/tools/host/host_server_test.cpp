// Runs korvelanth-host as a process of its own and speaks raw HTTP to it, as
// any local program could: stalls, refusals and limits show as they would
// to a browser.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/file_descriptor.h"
#include "core/base/json_reader.h"
#include "shell/embedded_files.h"
#include "shell/front_end_file.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Far beyond a prompt answer on a loaded machine, far below the stalls these
// tests guard against (a minute and more).
constexpr auto kPrompt = std::chrono::seconds(5);
// Matches the host's own body limit, 16 << 20 = 16,777,216 bytes. The tests probe exactly this
// size and one byte past it.
constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;

// A status of 0 means no whole reply came. `headers` keeps the status line and header lines
// without the closing blank line. `body` holds exactly Content-Length bytes.
struct Reply {
  int status = 0;  // 0: no reply
  std::string headers;
  std::string body;
};

// The value of the reply's header `name`, or "(none)".
std::string header_value(const Reply& reply, std::string_view name) {
  // Every CRLF-separated line is tried, the status line included, and the first match wins. The
  // name is compared case-insensitively and must be followed at once by a colon, so "Vary" does
  // not match "Vary-X: 1". Only leading spaces of the value are stripped.
  std::string_view rest = reply.headers;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        std::equal(name.begin(), name.end(), line.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      line.remove_prefix(name.size() + 1);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      return std::string(line);
    }
  }
  // Distinct from an empty header value, so tests can tell a missing header from a blank one.
  return "(none)";
}

// send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a write to a connection
// the host has closed into a false return instead of a SIGPIPE that would kill the test process.
bool send_text(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// One reply with a Content-Length body, or status 0 when none comes within
// the socket's receive timeout.
Reply read_reply(int fd) {
  // Bytes received past the body, such as the start of a pipelined reply, are dropped with this
  // local buffer. Callers therefore send one request and read its reply before sending the next.
  std::string data;
  char buffer[65536];
  std::size_t header_end = std::string::npos;
  auto receive = [&] {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(got));
    return true;
  };
  // Each recv blocks until data arrives or the 30 s SO_RCVTIMEO set in connect_to_host runs out. A
  // timeout or end of stream before the blank line yields status 0.
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (!receive()) return {};
  }
  Reply reply;
  // The status follows the first space: "HTTP/1.1 431 Request..." gives 431.
  reply.status = std::atoi(data.c_str() + data.find(' ') + 1);
  std::size_t length = 0;
  const std::string headers = data.substr(0, header_end);
  // The search is case-sensitive with exactly one space, and 16 is the length of "Content-Length:
  // ". A reply without this header is read as having an empty body.
  if (const std::size_t at = headers.find("Content-Length: "); at != std::string::npos) {
    length = std::strtoull(headers.c_str() + at + 16, nullptr, 10);
  }
  const std::size_t body_start = header_end + 4;
  while (data.size() < body_start + length) {
    if (!receive()) return {};
  }
  reply.headers = headers;
  reply.body = data.substr(body_start, length);
  return reply;
}

// Whether the host ended the connection: end of stream after what it sent.
bool ends(int fd) {
  // recv returns 0 only on an orderly end of stream. A reset, a receive timeout or any further
  // byte gives false. It is meant to be called after the whole reply has been read.
  char byte = 0;
  return ::recv(fd, &byte, 1, 0) == 0;
}

class HostServerTest : public ::testing::Test {
 protected:
  // Starts the host in a fresh temporary folder and learns its port and token from the first line
  // it prints on stdout.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kv_host_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    // In the child, stdout goes into the pipe. Each listed variable points at a new subfolder of
    // the test folder, so anything the host places under them is removed in TearDown.
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      for (const char* name :
           {"APPDATA", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const fs::path place = folder_ / name;
        fs::create_directory(place);
        ::setenv(name, place.c_str(), 1);
      }
      ::execl(KV_HOST_PROGRAM, KV_HOST_PROGRAM, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // Reading stops at the first newline, so only the URL line is consumed. The read end is closed
    // when SetUp returns.
    UniqueFd output(out[0]);
    std::string line;
    char c = 0;
    while (::read(output.get(), &c, 1) == 1 && c != '\n') line += c;
    // http://127.0.0.1:PORT/?token=TOKEN
    const std::size_t port_at = line.find("127.0.0.1:");
    const std::size_t token_at = line.find("token=");
    ASSERT_NE(port_at, std::string::npos) << line;
    ASSERT_NE(token_at, std::string::npos) << line;
    port_ = std::atoi(line.c_str() + port_at + 10);
    token_ = line.substr(token_at + 6);
  }

  // SIGKILL ends the host even if it is stalled. waitpid reaps it before its folder is removed.
  // pid_ stays -1 when SetUp failed before the fork.
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(folder_);
  }

  // The one form of Host value the tests send, which the host accepts along with the localhost
  // form.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // A failed connect is recorded but the descriptor is still returned. The 30 s receive timeout
  // bounds every later read, so a stalled host fails a test rather than hanging it.
  UniqueFd connect_to_host() const {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const timeval timeout{30, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
  }

  // A request with the token; `header_lines` replaces the usual Host header.
  std::string request(std::string_view method, std::string_view path, std::string_view body = "",
                      const std::string& header_lines = "") const {
    std::string text = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\n";
    text += header_lines.empty() ? "Host: " + host() + "\r\n" : header_lines;
    text += "X-Korvelanth-Token: " + token_ + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    text += body;
    return text;
  }

  // A new connection for each request, closed when `fd` goes out of scope. A failed send gives
  // status 0.
  Reply exchange(const std::string& request_text) const {
    UniqueFd fd = connect_to_host();
    if (!send_text(fd.get(), request_text)) return {};
    return read_reply(fd.get());
  }

  // A quick command that touches no file, answered at once when nothing
  // stalls the server.
  void expect_prompt_answer() const {
    // The timing includes connecting, so a host that is slow to accept also fails the kPrompt
    // bound.
    const auto start = Clock::now();
    const Reply reply = exchange(request("POST", "/ipc/get_thumb_progress"));
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"completed":0,"total":0})");
    EXPECT_LT(elapsed, kPrompt);
  }

  // The host's resident memory in KiB.
  long resident_kib() const {
    // The line reads like "VmRSS:    12345 kB", and atol skips the spaces, giving 12345. The
    // result is -1 when the line is missing or the file cannot be read.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    }
    return -1;
  }

  fs::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

// Of these connections, 200 never send a byte and 16 send a request line and headers but never the
// blank line. Each holds one of the host's connection threads while a fresh request must still be
// answered quickly.
TEST_F(HostServerTest, IdleAndTricklingConnectionsDoNotStallOthers) {
  std::vector<UniqueFd> idle;
  idle.reserve(200);
  for (int i = 0; i < 200; ++i) idle.push_back(connect_to_host());
  std::vector<UniqueFd> trickling;
  trickling.reserve(16);
  for (int i = 0; i < 16; ++i) {
    trickling.push_back(connect_to_host());
    // No token and no blank line, so the host keeps reading this request's headers.
    send_text(trickling.back().get(), "GET / HTTP/1.1\r\nHost: " + host() + "\r\n");
  }
  // One header line a second, for as long as the test runs.
  std::atomic<bool> done{false};
  // A line each second stays under the host's 2 s read timeout, so the trickling connections are
  // never dropped for pausing.
  std::thread trickle([&] {
    while (!done) {
      for (const UniqueFd& fd : trickling) send_text(fd.get(), "X-Slow: 1\r\n");
      // Sleeping in 100 ms steps lets `done` end the thread within about 100 ms instead of a whole
      // second.
      for (int i = 0; i < 10 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Gives the host time to accept all 216 connections and start reading them before the probe.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  expect_prompt_answer();
  done = true;
  trickle.join();
}

TEST_F(HostServerTest, LongPollsDoNotStallOthers) {
  // More long polls of the event queue than a page ever keeps open, each
  // waiting for its 20 s.
  std::vector<UniqueFd> polls;
  // Each poll gets its own connection because each one blocks until an event or the host's 20 s
  // wait ends.
  polls.reserve(65);
  for (int i = 0; i < 65; ++i) {
    polls.push_back(connect_to_host());
    ASSERT_TRUE(send_text(polls.back().get(), request("POST", "/shell/events")));
  }
  // Lets every poll reach the host and begin waiting before the probe is timed.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  expect_prompt_answer();
  // The polls are still being served: an event reaches one of them.
  ASSERT_EQ(exchange(request("POST", "/test/event", R"({"type":"drop","paths":["/b"]})")).status,
            200);
}

TEST_F(HostServerTest, RefusesBodiesBeyondTheLimit) {
  struct Case {
    std::string body;
    int status;
  };
  for (const Case& c : {
           // The Content-Length comes from `request`, so the first case declares exactly
           // 16,777,216 bytes and is accepted, while one byte more gives 413.
           Case{std::string(kMaxBodyBytes, ' '), 200},
           Case{std::string(kMaxBodyBytes + 1, ' '), 413},
       }) {
    // Raw bytes, which this command ignores: only the size matters here.
    const std::string header_lines =
        "Host: " + host() + "\r\nContent-Type: application/octet-stream\r\n";
    EXPECT_EQ(exchange(request("POST", "/ipc/get_thumb_progress", c.body, header_lines)).status,
              c.status)
        << c.body.size();
  }
  // A chunked body has no size to check before it is read.
  const std::string chunked = "POST /ipc/get_thumb_progress HTTP/1.1\r\nHost: " + host() +
                              "\r\nX-Korvelanth-Token: " + token_ +
                              "\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n";
  // The host answers 411 to any Transfer-Encoding header, chunked bodies included.
  EXPECT_EQ(exchange(chunked).status, 411);
}

TEST_F(HostServerTest, RefusesSeveralHostHeaders) {
  struct Case {
    std::string host_lines;
    int status;
  };
  for (const Case& c : {
           // Two Host headers are refused even when both are identical or the valid one comes
           // first, since the count is checked before any value.
           Case{"Host: " + host() + "\r\n", 200},
           Case{"Host: " + host() + "\r\nHost: evil.com\r\n", 400},
           Case{"Host: evil.com\r\nHost: " + host() + "\r\n", 400},
           Case{"Host: " + host() + "\r\nHost: " + host() + "\r\n", 400},
       }) {
    EXPECT_EQ(exchange(request("POST", "/ipc/get_thumb_progress", "", c.host_lines)).status,
              c.status)
        << c.host_lines;
  }
}

TEST_F(HostServerTest, HostileJsonBodiesAreRefusedAndTheHostLivesOn) {
  // Nesting 80,000 arrays deep while staying about 160 KB in size, far under the body limit. So
  // the refusal must come from the JSON reading, not the size check.
  const std::string deep =
      R"({"a":)" + std::string(80000, '[') + std::string(80000, ']') + R"(,"b":1})";
  struct Case {
    const char* path;
    const char* message;
  };
  for (const Case& c : {
           // The command route reports its own message; the shell and test routes share the plain
           // body-parsing message.
           Case{"/ipc/get_thumb_progress", "the command's arguments are not valid JSON"},
           Case{"/shell/set_title", "the request body is not valid JSON"},
           Case{"/test/answers", "the request body is not valid JSON"},
           Case{"/test/event", "the request body is not valid JSON"},
       }) {
    // Each case is a separate connection. The final prompt answer shows the host survived all
    // four.
    const Reply reply = exchange(request("POST", c.path, deep));
    EXPECT_EQ(reply.status, 400) << c.path;
    EXPECT_EQ(reply.body, c.message) << c.path;
  }
  expect_prompt_answer();
}

TEST_F(HostServerTest, TheCallListKeepsTheLastCallsAndCutsHugeArguments) {
  // Together with the large call below, this makes 301 calls.
  for (int i = 0; i < 300; ++i) {
    const Json title{{"title", "t" + std::to_string(i)}};
    ASSERT_EQ(exchange(request("POST", "/shell/set_title", title.dump())).status, 200);
  }
  const Json big{{"title", std::string(100000, 'x')}};
  ASSERT_EQ(exchange(request("POST", "/shell/set_title", big.dump())).status, 200);

  const Reply reply = exchange(request("GET", "/test/calls"));
  ASSERT_EQ(reply.status, 200);
  const Json calls = Json::parse(reply.body);
  // 301 calls were made and 256 kept, so the 45 oldest were dropped. The first kept is the call
  // with i = 45, hence "t45".
  ASSERT_EQ(calls.size(), 256u);
  EXPECT_EQ(calls.front(), Json::parse(R"({"facility":"set_title","args":{"title":"t45"}})"));
  EXPECT_EQ(calls.back(),
            Json::parse(R"j({"facility":"set_title","args":{"title":"(100002 bytes)"}})j"));
}

// The front end's files go out as they are stored when the client takes
// Brotli, decoded otherwise, and nothing is compressed on the way: the
// library would compress text, script and JSON bodies for any client that
// takes gzip or Brotli.
TEST_F(HostServerTest, FilesGoOutAsStoredOrDecodedAndNothingIsCompressedOnTheWay) {
  // One file for each expected Content-Type: HTML, PNG and JavaScript.
  const std::vector<std::string> paths = {"/index.html", "/watermark.png",
                                          "/assets/pdf_worker.mjs"};
  struct Case {
    const char* accept_encoding;  // null: no header
    bool brotli;
  };
  for (const std::string& path : paths) {
    const shell::EmbeddedFile* file = shell::find_embedded_file(path);
    ASSERT_NE(file, nullptr) << path;
    // `stored` is the embedded bytes as kept, which go out to a client taking Brotli. `plain` is
    // what every other client must receive.
    const std::string stored(reinterpret_cast<const char*>(file->data), file->size);
    auto decoded = shell::decode_embedded_file(*file);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const std::string plain(decoded->begin(), decoded->end());
    for (const Case& c :
         {Case{"br", true}, Case{"gzip, deflate, br", true}, Case{"*", true},
          Case{"gzip, deflate", false}, Case{"br;q=0, gzip", false}, Case{nullptr, false}}) {
      SCOPED_TRACE(path + " with " + (c.accept_encoding ? c.accept_encoding : "(none)"));
      std::string header_lines = "Host: " + host() + "\r\n";
      if (c.accept_encoding != nullptr) {
        header_lines += "Accept-Encoding: " + std::string(c.accept_encoding) + "\r\n";
      }
      const Reply reply = exchange(request("GET", path, "", header_lines));
      ASSERT_EQ(reply.status, 200);
      EXPECT_EQ(header_value(reply, "Content-Encoding"), c.brotli ? "br" : "(none)");
      // Vary is expected on every file reply, whichever form went out.
      EXPECT_EQ(header_value(reply, "Vary"), "Accept-Encoding");
      EXPECT_EQ(header_value(reply, "Content-Type"), path.ends_with(".png")    ? "image/png"
                                                     : path.ends_with(".html") ? "text/html"
                                                                               : "text/javascript");
      EXPECT_EQ(header_value(reply, "Content-Security-Policy"),
                std::string(shell::kContentSecurityPolicy));
      // EXPECT_TRUE rather than EXPECT_EQ, so a failure prints only the body size instead of the
      // whole file.
      EXPECT_TRUE(reply.body == (c.brotli ? stored : plain)) << reply.body.size();
    }
  }
}

TEST_F(HostServerTest, CommandRepliesAreNeverCompressed) {
  // The client offers every encoding, yet no reply may carry a Content-Encoding.
  const std::string header_lines = "Host: " + host() + "\r\nAccept-Encoding: gzip, deflate, br\r\n";
  struct Case {
    const char* path;
    int status;
    const char* body;
  };
  for (const Case& c :
       {Case{"/ipc/get_thumb_progress", 200, R"({"completed":0,"total":0})"},
        Case{"/ipc/no_such_command", 404, "Command no_such_command not found"},
        Case{"/shell/no_such_facility", 400, "Shell facility no_such_facility not found"}}) {
    SCOPED_TRACE(c.path);
    const Reply reply = exchange(request("POST", c.path, "", header_lines));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(header_value(reply, "Content-Encoding"), "(none)");
    EXPECT_EQ(reply.body, c.body);
  }
}

TEST_F(HostServerTest, HeaderBlocksBeyondTheLimitsAreRefusedAndEndTheConnection) {
  // Besides the filler lines, a request has Host, the token and Content-Length.
  auto with_lines = [&](std::size_t count, std::size_t value_size) {
    std::string lines = "Host: " + host() + "\r\n";
    for (std::size_t i = 0; i < count; ++i) {
      // Each filler of size 6000 takes about 6,007 bytes: 10 come to about 60 KB, under 65,536,
      // and 12 to about 72 KB, over it.
      lines += "X-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
    }
    return request("POST", "/ipc/get_thumb_progress", "", lines);
  };
  struct Case {
    const char* what;
    std::string text;
    int status;
  };
  const Case cases[] = {
      {"100 header lines", with_lines(97, 1), 200},
      {"101 header lines", with_lines(98, 1), 431},
      {"10,000 header lines", with_lines(10000, 1), 431},
      {"60 KB of headers", with_lines(10, 6000), 200},
      {"70 KB of headers", with_lines(12, 6000), 431},
      {"a 70 KB request line",
       request("POST", "/ipc/get_thumb_progress?" + std::string(70000, 'q')), 431},
  };
  for (const Case& c : cases) {
    UniqueFd fd = connect_to_host();
    ASSERT_TRUE(send_text(fd.get(), c.text)) << c.what;
    // Every case uses its own connection, since a refused one ends.
    const Reply reply = read_reply(fd.get());
    EXPECT_EQ(reply.status, c.status) << c.what;
    if (c.status == 431) {
      EXPECT_EQ(reply.body, "request headers beyond 64 KiB or 100 lines");
      // The connection ends after the 431 instead of reading another request.
      EXPECT_TRUE(ends(fd.get())) << c.what;
    }
  }
  expect_prompt_answer();
}

TEST_F(HostServerTest, AHeaderFloodCostsLittleMemory) {
  // Taken after SetUp, so the comparison measures only what the flood adds.
  const long before = resident_kib();
  // Several connections, each sending 16 MiB of short header lines at once,
  // without reading until it has sent them all.
  std::vector<std::thread> floods;
  floods.reserve(4);
  std::atomic<int> refused{0};
  for (int i = 0; i < 4; ++i) {
    // Each thread sends the request line, then 256 chunks of 64 KiB (8192 lines of 8 bytes),
    // before reading. A host that stopped reading would make the sends block until the timeouts.
    floods.emplace_back([&] {
      UniqueFd fd = connect_to_host();
      const std::string lines = [] {
        std::string text;
        for (int n = 0; n < 8192; ++n) text += "X-a: b\r\n";
        return text;
      }();
      bool sent = send_text(fd.get(), "GET / HTTP/1.1\r\nHost: " + host() + "\r\n");
      for (std::size_t total = 0; sent && total < (std::size_t{16} << 20); total += lines.size()) {
        sent = send_text(fd.get(), lines);
      }
      // A thread counts only when every byte went out and a 431 came back. A reset mid-flood
      // therefore shows as a missing refusal.
      if (sent && read_reply(fd.get()).status == 431) ++refused;
    });
  }
  for (std::thread& flood : floods) flood.join();
  EXPECT_EQ(refused, 4);
  // 64 × 1024 KiB is 64 MiB, the total all four floods send, so the host must not have kept what
  // it received.
  EXPECT_LT(resident_kib() - before, 64 * 1024) << before;
  expect_prompt_answer();
}

// The host compares a Content-Length as a digit string after dropping leading zeros, so "002"
// counts as 2.
TEST_F(HostServerTest, BodiesOfUnclearLengthAreRefusedBeforeTheyAreRead) {
  struct Case {
    std::string length_lines;
    int status;
  };
  // Values too big for 64 bits still give 413 and not an overflow. 20 digits are more than the 8
  // of "16777216", and 16777217 has the same length but sorts above it.
  const Case cases[] = {
      {"Content-Length: 2\r\n", 200},
      {"Content-Length: 2\r\nContent-Length: 2\r\n", 200},
      {"Content-Length: 002\r\n", 200},
      {"Content-Length: 2\r\nContent-Length: 5\r\n", 400},
      {"Content-Length: 5\r\nContent-Length: 2\r\n", 400},
      {"Content-Length: -1\r\n", 400},
      {"Content-Length: +2\r\n", 400},
      {"Content-Length: 2x\r\n", 400},
      {"Content-Length: 2, 2\r\n", 400},
      {"Content-Length: 18446744073709551616\r\n", 413},
      {"Content-Length: 18446744073709551615\r\n", 413},
      {"Content-Length: " + std::to_string(kMaxBodyBytes + 1) + "\r\n", 413},
  };
  for (const Case& c : cases) {
    // The body "{}" follows, whatever length is declared; a refused request
    // is answered without its body being waited for, and ends the connection.
    const std::string text = "POST /ipc/get_thumb_progress HTTP/1.1\r\nHost: " + host() +
                             "\r\nX-Korvelanth-Token: " + token_ + "\r\n" + c.length_lines +
                             "\r\n{}";
    UniqueFd fd = connect_to_host();
    ASSERT_TRUE(send_text(fd.get(), text));
    EXPECT_EQ(read_reply(fd.get()).status, c.status) << c.length_lines;
    // Every refusal, whether 400 or 413, must also close the connection.
    if (c.status != 200) EXPECT_TRUE(ends(fd.get())) << c.length_lines;
  }
}

// Three requests are answered on one connection; the fourth, lacking the token, gets 403 and ends
// it.
TEST_F(HostServerTest, AKeptAliveConnectionServesRequestsUntilOneIsRefused) {
  UniqueFd fd = connect_to_host();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(send_text(fd.get(), request("POST", "/ipc/get_thumb_progress")));
    EXPECT_EQ(read_reply(fd.get()).status, 200) << i;
  }
  // Without the token, with a body that is never read.
  ASSERT_TRUE(send_text(fd.get(), "POST /ipc/get_thumb_progress HTTP/1.1\r\nHost: " + host() +
                                      "\r\nContent-Length: 2\r\n\r\n{}"));
  // The 403 comes back although the two body bytes were never read by a handler.
  EXPECT_EQ(read_reply(fd.get()).status, 403);
  EXPECT_TRUE(ends(fd.get()));
}

}  // namespace
}  // namespace kv

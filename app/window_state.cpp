#include "app/window_state.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "core/base/atomic_file.h"
#include "core/base/fs_error.h"
#include "core/base/json_parse.h"
#include "core/base/json_reader.h"
#include "core/base/path_text.h"

namespace kv::app {
namespace {

// The largest window side a native window can have; a larger saved size would
// give a broken window instead of the defaults.
constexpr int kMaxWindowSide = 32767;

Result<int> read_int(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return Err(std::string("bad ") + key);
  auto value = it->get<long long>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return Err(std::string("bad ") + key);
  }
  return static_cast<int>(value);
}

Result<bool> read_bool(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return Err(std::string("bad ") + key);
  return it->get<bool>();
}

Result<WindowState> read_state(const Json& object) {
  if (!object.is_object()) return Err("a window state is not an object");
  WindowState state;
  for (auto [key, field] :
       {std::pair{"width", &state.width}, std::pair{"height", &state.height},
        std::pair{"x", &state.x}, std::pair{"y", &state.y}, std::pair{"prev_x", &state.prev_x},
        std::pair{"prev_y", &state.prev_y}}) {
    auto value = read_int(object, key);
    if (!value.ok()) return std::move(value).take_error();
    *field = *value;
  }
  for (auto [key, field] :
       {std::pair{"maximized", &state.maximized}, std::pair{"visible", &state.visible},
        std::pair{"decorated", &state.decorated}, std::pair{"fullscreen", &state.fullscreen}}) {
    auto value = read_bool(object, key);
    if (!value.ok()) return std::move(value).take_error();
    *field = *value;
  }
  if (state.width <= 0 || state.height <= 0 || state.width > kMaxWindowSide ||
      state.height > kMaxWindowSide) {
    return Err("a window size is out of range");
  }
  return state;
}

}  // namespace

Result<WindowStates> parse_window_states(const std::string& text) {
  std::optional<Json> parsed = parse_json(text);
  if (!parsed || !parsed->is_object()) return Err("the window-state file is not a JSON object");
  WindowStates states;
  for (const auto& [label, value] : parsed->items()) {
    auto state = read_state(value);
    if (!state.ok()) return std::move(state).take_error();
    states.emplace(label, *state);
  }
  return states;
}

std::string format_window_states(const WindowStates& states) {
  Json root = Json::object();
  for (const auto& [label, s] : states) {
    root[label] = Json{{"width", s.width},
                       {"height", s.height},
                       {"x", s.x},
                       {"y", s.y},
                       {"prev_x", s.prev_x},
                       {"prev_y", s.prev_y},
                       {"maximized", s.maximized},
                       {"visible", s.visible},
                       {"decorated", s.decorated},
                       {"fullscreen", s.fullscreen}};
  }
  return root.dump(2);
}

WindowStates read_window_states(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto states = parse_window_states(text);
  return states.ok() ? std::move(*states) : WindowStates{};
}

Status write_window_states(const std::filesystem::path& file, const WindowStates& states) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error)
    return Err("cannot create " + path_text(file.parent_path()) + ": " + fs_error_text(error));
  return write_file_atomically(file, format_window_states(states));
}

}  // namespace kv::app

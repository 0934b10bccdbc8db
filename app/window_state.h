// The window-state file ".window-state.json": one object per window label with
// its normal (not maximized, not full-screen) size and position, the position
// before the last move, and its flags. Sizes and positions are in GTK's
// logical pixels.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "core/base/result.h"

namespace kv::app {

inline constexpr const char* kWindowStateFileName = ".window-state.json";

struct WindowState {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int prev_x = 0;
  int prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;

// The states in `text`; an error when it is not such a file, or a size is not
// between 1 and 32767 (the largest native window).
Result<WindowStates> parse_window_states(const std::string& text);
std::string format_window_states(const WindowStates& states);

// The file's states; none when it is missing or damaged.
WindowStates read_window_states(const std::filesystem::path& file);
// Replaces the file atomically, creating its folder.
Status write_window_states(const std::filesystem::path& file, const WindowStates& states);

}  // namespace kv::app

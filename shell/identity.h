// Who the program is: the names and version the shell shows and derives its
// folders from.
#pragma once

namespace kv::shell {

inline constexpr const char* kProductName = "Korvelanth";
inline constexpr const char* kVersion = "1.1.1";
// Reverse-DNS application id: names the configuration folder, the desktop
// file and the icon.
inline constexpr const char* kApplicationId = "org.korvelanth.Korvelanth";

}  // namespace kv::shell

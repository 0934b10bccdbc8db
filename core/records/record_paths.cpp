/*
 * Picks the folder that holds the record files from the environment, trying APPDATA, then
 * XDG_CONFIG_HOME, then HOME, and appends one fixed folder name and, for each record, one file
 * name.
 */
#include "core/records/record_paths.h"

#include <cstdlib>
#include <string>

#include "core/base/utf8.h"

namespace kv {

namespace {

std::filesystem::path record_base() {
  // An empty APPDATA still wins here: the empty path joined with the folder name gives the
  // relative path "Korvelanth".
  if (const char* appdata = std::getenv("APPDATA"); appdata && is_valid_utf8(appdata)) {
    return appdata;
  }
  // A relative or empty XDG_CONFIG_HOME is to be ignored.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    return config;
  }
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
    return std::filesystem::path(home) / ".config";
  }
  return ".";
}

}  // namespace

std::filesystem::path record_dir() { return record_base() / "Korvelanth"; }

std::filesystem::path history_file_path() { return record_dir() / "history.json"; }
std::filesystem::path settings_file_path() { return record_dir() / "settings.json"; }
std::filesystem::path shelf_file_path() { return record_dir() / "shelf.json"; }
std::filesystem::path bookmarks_file_path() { return record_dir() / "bookmarks.json"; }

}  // namespace kv

// A book's private temporary folder:
// <temporary folder>/Korvelanth_nested/<process id>/<open id>/, holding files
// that belong to one book and to no other (its inner Rar archives).
//
// Contract: the open that lists a book creates a fresh folder when it first
// needs one and owns it; once installed, the book holds it
// (CurrentArchive::temp_dir) and so does every page copied from that book
// (PageSource::temp_dir). The folder is removed with everything in it when the
// last holder lets go: after the book has been replaced and its last reader
// is done, or at once for an open that failed or was superseded. So no read
// ever reaches another book's file. Anything that belongs to a book goes in
// here and is removed with it.
//
// "Korvelanth_nested" and the per-process folder are ours alone (mode 0700; a
// folder of ours open to others is set back to 0700); a link or a folder of
// another user is refused, and removal never follows links. Any thread may
// create, write and drop a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>

#include "core/base/result.h"

namespace kv {

class BookTempDir {
 public:
  // A new, empty folder of its own; the operating system's text on failure.
  static Result<std::shared_ptr<BookTempDir>> create();

  BookTempDir(const BookTempDir&) = delete;
  BookTempDir& operator=(const BookTempDir&) = delete;
  // Removes the folder and everything in it; every failure is ignored.
  ~BookTempDir();

  const std::filesystem::path& path() const { return path_; }

  // Writes `data` whole to a new file in the folder named `file_name`, or
  // `file_name` with "~2", "~3"... before its extension when that name is
  // taken already; gives the file or the operating system's text.
  Result<std::filesystem::path> write_file(const std::string& file_name,
                                           std::span<const std::uint8_t> data);

 private:
  explicit BookTempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::string claim_name(const std::string& file_name);

  const std::filesystem::path path_;
  std::mutex mutex_;  // guards used_names_
  std::set<std::string> used_names_;
};

// The folder of this process that holds every book folder.
std::filesystem::path process_temp_dir_path();

// For the program's normal end: removes this process's folder with every book
// folder in it and makes every later create() and write_file() fail. Other
// processes' folders stay.
void remove_process_temp_dir();

}  // namespace kv

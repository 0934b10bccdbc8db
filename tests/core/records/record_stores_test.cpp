// The history and settings stores over real files: where the records live,
// the exact bytes written, silent defaults, kept unreadable files, writes
// that fail or are cut off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "core/records/history_store.h"
#include "core/records/record_paths.h"
#include "core/records/settings_record.h"
#include "core/records/settings_store.h"
#include "tests/core/records/record_folder.h"

namespace kv {
namespace {

using testing::read_text;
using testing::RecordFolder;
using testing::ScopedEnv;
using testing::TempTree;

// The record folder is taken from APPDATA when it is set, even when it is empty, which gives the
// relative "Korvelanth". The byte-string case falls through like an unset APPDATA. Otherwise
// XDG_CONFIG_HOME is used only if it is absolute. Next comes HOME/.config, and with HOME empty or
// unset the result is "./Korvelanth". A trailing separator on APPDATA adds no empty segment.
TEST(RecordPaths, BaseFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> appdata, config, home;
    std::string dir;
  };
  const Case cases[] = {
      {"/data/app", "/cfg", "/home/u", "/data/app/Korvelanth"},
      {"/data/app/", std::nullopt, std::nullopt, "/data/app/Korvelanth"},
      {"", "/cfg", "/home/u", "Korvelanth"},
      {std::nullopt, "/cfg", "/home/u", "/cfg/Korvelanth"},
      {"\xFF", "/cfg", "/home/u", "/cfg/Korvelanth"},
      {std::nullopt, "relative", "/home/u", "/home/u/.config/Korvelanth"},
      {std::nullopt, "", "/home/u", "/home/u/.config/Korvelanth"},
      {std::nullopt, std::nullopt, "", "./Korvelanth"},
      {std::nullopt, std::nullopt, std::nullopt, "./Korvelanth"},
  };
  for (const Case& c : cases) {
    // Each case sets all three variables; the ScopedEnvs restore them at the end of each
    // iteration.
    ScopedEnv appdata("APPDATA", c.appdata);
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(record_dir(), c.dir) << c.appdata.value_or("(unset)");
    EXPECT_EQ(history_file_path(), std::filesystem::path(c.dir) / "history.json");
    EXPECT_EQ(settings_file_path(), std::filesystem::path(c.dir) / "settings.json");
    EXPECT_EQ(shelf_file_path(), std::filesystem::path(c.dir) / "shelf.json");
    EXPECT_EQ(bookmarks_file_path(), std::filesystem::path(c.dir) / "bookmarks.json");
  }
}

// An empty APPDATA puts the records under the current folder, created at the
// first write only.
TEST(HistoryStore, EmptyAppdataWritesUnderTheCurrentFolder) {
  TempTree tree;
  const auto previous = std::filesystem::current_path();
  // The test moves into the temporary root so that the relative record folder lands there.
  std::filesystem::current_path(tree.root());
  {
    // The scope ends the store and the variable before the current folder is restored below.
    ScopedEnv appdata("APPDATA", "");
    HistoryStore store;
    EXPECT_EQ(store.get_history(), HistoryData{});
    // Loading with no file present creates no folder.
    EXPECT_FALSE(std::filesystem::exists(tree.root() / "Korvelanth"));
    store.set_end_behavior("next");
  }
  std::filesystem::current_path(previous);
  // Checked through the absolute root, since the current folder has been restored.
  EXPECT_TRUE(std::filesystem::exists(tree.root() / "Korvelanth" / "history.json"));
}

TEST(HistoryStore, WritesTheWholeRecordInThePrettyLayout) {
  RecordFolder folder;
  HistoryStore store;
  // The first write holds the whole record: a null lastOpened, empty positions, two-space indents
  // and no final newline.
  store.set_end_behavior("loop");
  EXPECT_EQ(read_text(folder.file("history.json")),
            "{\n  \"lastOpened\": null,\n  \"positions\": {},\n  \"endBehavior\": \"loop\"\n}");

  const std::string anchor = "C:\\b\"\n\x01\xC3\xA9";
  store.save_position(anchor, 7);
  // Saving again replaces the page, 7 by 9. Each save also sets lastOpened.
  store.save_position(anchor, 9);
  EXPECT_EQ(read_text(folder.file("history.json")),
            "{\n  \"lastOpened\": \"C:\\\\b\\\"\\n\\u0001\xC3\xA9\",\n  \"positions\": {\n"
            "    \"C:\\\\b\\\"\\n\\u0001\xC3\xA9\": 9\n  },\n  \"endBehavior\": \"loop\"\n}");
  EXPECT_EQ(store.saved_page(anchor), 9u);
  // Anchors are compared case-sensitively, so the lowercase drive letter finds nothing.
  EXPECT_EQ(store.saved_page("c:\\b\"\n\x01\xC3\xA9"), std::nullopt);

  // An empty anchor is accepted; it sets lastOpened to "" and adds a second position.
  store.save_position("", 0);
  const HistoryData now = store.get_history();
  EXPECT_EQ(now.last_opened, "");
  EXPECT_EQ(now.positions.size(), 2u);
  // The next start reads what was written.
  EXPECT_EQ(HistoryStore().get_history(), now);
}

TEST(SettingsStore, WritesBeforeLoadingAndDropsInfinityAtTheNextStart) {
  RecordFolder folder;
  // Loading without a file gives the defaults and writes nothing.
  EXPECT_EQ(SettingsStore().get_settings(), default_resize_settings());
  EXPECT_FALSE(std::filesystem::exists(folder.file("settings.json")));

  SettingsStore store;
  // The first set writes even though nothing was loaded. A zero unsharp is written as 0.0.
  store.set_settings(default_resize_settings());
  EXPECT_EQ(read_text(folder.file("settings.json")),
            "{\n  \"auto\": true,\n  \"shrinkFilter\": \"lanczos3\",\n"
            "  \"enlargeFilter\": \"bicubic\",\n  \"unsharp\": 0.0\n}");

  const ResizeSettings huge{false, "box", "mitchell", std::numeric_limits<float>::infinity()};
  // An infinite unsharp is held in memory but written as null. The reader refuses null, so a new
  // store falls back to the defaults.
  store.set_settings(huge);
  EXPECT_EQ(store.get_settings(), huge);
  EXPECT_EQ(read_text(folder.file("settings.json")),
            "{\n  \"auto\": false,\n  \"shrinkFilter\": \"box\",\n"
            "  \"enlargeFilter\": \"mitchell\",\n  \"unsharp\": null\n}");
  EXPECT_EQ(SettingsStore().get_settings(), default_resize_settings());
}

TEST(SettingsStore, FirstUseBySetHoldsTheArgument) {
  RecordFolder folder;
  folder.put("settings.json",
             R"({"auto":false,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1})");
  // A set on a store that has not loaded yet keeps its argument. The file was usable, so no copy
  // is kept.
  SettingsStore store;
  const ResizeSettings wanted{true, "nearest", "lanczos3", 0.25f};
  store.set_settings(wanted);
  EXPECT_EQ(store.get_settings(), wanted);
  EXPECT_FALSE(std::filesystem::exists(folder.file("settings.json.unreadable")));
}

// A damaged file reads as the default, is kept once before the first write
// replaces it (over an older kept copy), and never again afterwards.
TEST(RecordStores, UnreadableFileIsKeptOnceBeforeItIsReplaced) {
  // Truncated text, a bad leading byte, a byte order mark and a string page each make the file
  // unreadable. Each case uses a fresh folder.
  for (const std::string damaged : {"{\"positions\":", "\xFF{}", "\xEF\xBB\xBF{\"positions\":{}}",
                                    "{\"positions\":{\"/a\":1,\"/b\":2,\"/c\":\"three\"}}"}) {
    RecordFolder folder;
    folder.put("history.json", damaged);
    folder.put("history.json.unreadable", "older");
    HistoryStore store;
    // Loading gives the default and leaves the damaged file untouched.
    EXPECT_EQ(store.get_history(), HistoryData{});
    EXPECT_EQ(read_text(folder.file("history.json")), damaged);
    store.save_position("/a.zip", 1);
    // The first write keeps the damaged text, replacing the older kept copy.
    EXPECT_EQ(read_text(folder.file("history.json.unreadable")), damaged);
    store.save_position("/a.zip", 2);
    // The second write does not copy the now-good file over the kept one.
    EXPECT_EQ(read_text(folder.file("history.json.unreadable")), damaged);
    EXPECT_EQ(HistoryStore().saved_page("/a.zip"), 2u);
  }

  RecordFolder folder;
  // "{}" lacks the required settings keys, so it counts as damaged and is kept.
  folder.put("settings.json", "{}");
  SettingsStore().set_settings(default_resize_settings());
  EXPECT_EQ(read_text(folder.file("settings.json.unreadable")), "{}");
}

// The file the load found damaged is known to be damaged only while it is the
// same file: one mended (or replaced) by hand before the first write is read
// again, and replaced without being kept.
TEST(RecordStores, FileMendedAfterTheLoadIsNotKept) {
  RecordFolder folder;
  folder.put("history.json", R"({"positions":{"/a":1,"/b":)");
  HistoryStore store;
  EXPECT_EQ(store.get_history(), HistoryData{});
  const std::string mended = R"({"positions":{"/a":1,"/b":2}})";
  folder.put("history.json.new", mended);
  // Renaming puts a different file in place, so the store treats it as unknown and does not keep
  // it.
  std::filesystem::rename(folder.file("history.json.new"), folder.file("history.json"));
  store.save_position("/c.zip", 3);
  EXPECT_FALSE(std::filesystem::exists(folder.file("history.json.unreadable")));
  EXPECT_EQ(HistoryStore().saved_page("/c.zip"), 3u);
}

TEST(RecordStores, UsableOrMissingFilesAreNotKept) {
  RecordFolder folder;
  // An unknown key still loads.
  folder.put("history.json", R"({"positions":{"/a":3},"unknown":1})");
  HistoryStore store;
  EXPECT_EQ(store.saved_page("/a"), 3u);
  store.set_end_behavior("next");
  SettingsStore().set_settings(default_resize_settings());
  EXPECT_FALSE(std::filesystem::exists(folder.file("history.json.unreadable")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("settings.json.unreadable")));
  // The unknown key is gone after the write.
  EXPECT_EQ(read_text(folder.file("history.json"))->find("unknown"), std::string::npos);
}

// A record folder that cannot be made: every change still holds in memory.
TEST(RecordStores, UnwritableFolderKeepsChangesInMemory) {
  TempTree tree;
  tree.file("plain-file");
  // APPDATA names a plain file, so the record folder beneath it cannot be made.
  ScopedEnv appdata("APPDATA", tree.path("plain-file"));
  HistoryStore history;
  history.save_position("/a.zip", 4);
  history.set_end_behavior("next");
  EXPECT_EQ(history.get_history(), (HistoryData{"/a.zip", {{"/a.zip", 4}}, "next"}));
  SettingsStore settings;
  const ResizeSettings changed{false, "box", "box", 1.0f};
  settings.set_settings(changed);
  EXPECT_EQ(settings.get_settings(), changed);
  EXPECT_FALSE(std::filesystem::exists(tree.root() / "plain-file" / "Korvelanth"));
}

// A process killed in the middle of its saves leaves a history that loads.
TEST(RecordStores, KilledWriterLeavesTheLastWholeFile) {
  RecordFolder folder;
  // A long anchor makes each write big enough to be caught half-way.
  const std::string anchor(1 << 20, 'a');
  // The child saves in an endless loop until it is killed. The parent reads what is left on disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HistoryStore store;
    for (std::uint64_t page = 0;; ++page) store.save_position(anchor, page);
  }
  const auto path = folder.file("history.json");
  // Waits up to 500 x 10 ms, 5 s, for the first file to appear.
  for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Lets the child write more before it is killed mid-loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Checks that the child died from the signal and did not exit.
  ASSERT_TRUE(WIFSIGNALED(status));
  auto text = read_text(path);
  ASSERT_TRUE(text);
  // The file left behind must be one whole record that loads.
  auto loaded = history_from_json(*text);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->last_opened, anchor);
  // A new store reads the same page the file holds.
  EXPECT_EQ(HistoryStore().saved_page(anchor), loaded->positions.at(anchor));
}

}  // namespace
}  // namespace kv

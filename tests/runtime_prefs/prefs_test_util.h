/*
 * Lets a store test prepare a preferences file, open the store on it and then inspect what was
 * left on disk. A test makes a temporary directory, fills the store's file with raw bytes or
 * through a plain SQLite connection, and passes the directory and a warning sink to the store.
 * Afterwards it compares bytes, lists file names or runs SQL on the result. Helpers report trouble
 * as test failures and carry on, so a test sees a failure and not an exception. The directory and
 * the warnings must outlive the store that uses them.
 */
#pragma once
// Scratch directories, raw file access and a warning collector for the store tests.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/prefs/prefs_store.h"

namespace tethered::testing {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in the buffer, so the path is taken from it only
    // after the call.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    // Tests may have taken write permission away.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      // A directory is visited before the walk enters it, so one left without permissions is
      // opened up in time.
      chmod(it->path().c_str(), 0700);
    }
    chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path file() const { return path_ / kPrefsFileName; }

  // Names of the entries in the directory.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename());
    return names;
  }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so callers that need content must check
// for it.
inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic noise that does not start like an SQLite file.
inline std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
  // An SQLite header starts with 'S', so this rules out a chance match. The size must be at least
  // 1.
  bytes[0] = 'X';
  return bytes;
}

struct Warnings {
  std::vector<std::string> lines;
  // The sink holds a pointer to this object, which must therefore stay in place for as long as the
  // store may warn.
  PrefsWarn sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
  std::string joined() const {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
  }
};

// A plain SQLite connection for preparing files and looking inside them.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    // A missing file is created, so a test can also build a database from nothing.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file;
    }
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    // SQLite allocates the message, so it is freed here; freeing null does nothing when there was
    // no error.
    sqlite3_free(error);
  }
  // The first column of the first row as text, or "" when there is none.
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      // SQL NULL gives a null pointer, so it too comes back as "".
      if (const unsigned char* text = sqlite3_column_text(stmt, 0)) {
        // Copied before the statement is finalized, which frees the text. The copy ends at the
        // first NUL, so binary values are better read through hex().
        out = reinterpret_cast<const char*>(text);
      }
    }
    sqlite3_finalize(stmt);
    return out;
  }
  sqlite3* get() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace tethered::testing

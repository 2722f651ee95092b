#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "runtime/settings/Settings.h"

namespace tolva::testing {

// A fresh directory below the system's temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("tolva-settings-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `content` byte for byte to a file below the directory, making its parents.
  std::filesystem::path write(const std::string& relative, std::string_view content) const {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

// The message of the StartupFailure that `action` must throw ("" and a test failure if none).
template <class Action>
std::string startupFailureMessage(Action&& action) {
  try {
    action();
  } catch (const StartupFailure& failure) {
    return failure.message().value_or("");
  }
  ADD_FAILURE() << "no StartupFailure";
  return "";
}

// The entries of the one document a reader gave.
inline std::vector<settings::PropertySource::Entry> onlyDocument(const std::vector<settings::PropertySource>& documents) {
  EXPECT_EQ(documents.size(), 1u);
  return documents.empty() ? std::vector<settings::PropertySource::Entry>{} : documents.front().entries;
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// Loads settings from the directory with the given arguments and environment only.
inline Settings loadIn(const TempDir& dir, std::vector<std::string> args = {}, Environment environment = {}) {
  return Settings::load(SettingsInput{std::move(args), std::move(environment), dir.path()});
}

}  // namespace tolva::testing

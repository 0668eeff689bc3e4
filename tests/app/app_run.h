#pragma once
// Runs of the real executable in process, each test in a scratch directory of its own, with the
// class-wide values reset around every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "tests/fixture/game_harness.h"

namespace tethered::testing {

class AppRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("tethered-" + std::string(info->test_suite_name()) + "-" + std::to_string(::getpid()) +
           "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    GameHarness::ResetClassState();
    std::filesystem::remove_all(dir);
  }
  int Run(std::vector<std::string> args) {
    GameHarness::ResetClassState();
    return app::Run(args);
  }
  // One JSON object per line of an events file.
  std::vector<nlohmann::json> Events(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  std::filesystem::path dir;
};

}  // namespace tethered::testing

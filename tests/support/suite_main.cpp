// The main of every GoogleTest binary on Linux: the run gets a home of its own, and any test
// that still reaches the places of the user who runs it (a Veltrane of theirs may be running
// on the same desktop) fails the run, named.

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "support/real_user_places.h"

namespace {

using veltrane::testing::RealUserPlacesWatch;

struct Reaches {
  RealUserPlacesWatch watch{veltrane::testing::PlacesOfTheRunningUser()};
  std::vector<std::string> lines;

  void Take(const std::string& by) {
    for (const std::string& reach : watch.TakeReaches()) lines.push_back(by + ": " + reach);
  }
};

// Looks after every test, so that the failure names the one that reached out.
class ReachByTest : public ::testing::EmptyTestEventListener {
 public:
  explicit ReachByTest(Reaches& reaches) : reaches_(reaches) {}
  void OnTestStart(const ::testing::TestInfo&) override { reaches_.Take("before any test"); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    reaches_.Take(std::string(test.test_suite_name()) + "." + test.name());
  }

 private:
  Reaches& reaches_;
};

// Listeners may not fail a test; the environment's end may fail the run.
class NoReachAtTheEnd : public ::testing::Environment {
 public:
  explicit NoReachAtTheEnd(Reaches& reaches) : reaches_(reaches) {}
  void TearDown() override {
    reaches_.Take("at the end");
    if (reaches_.lines.empty()) return;
    std::string report;
    for (const std::string& line : reaches_.lines) report += "\n  " + line;
    std::string places;
    for (const std::string& place : reaches_.watch.Places()) places += "\n  " + place;
    ADD_FAILURE() << "tests reached the places of the user who runs them:" << report
                  << "\nwatched:" << places;
  }

 private:
  Reaches& reaches_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Watched first: the variables name the user's places only until the suite's home is made.
  // A system out of watches (inotify's are counted per user, and a desktop uses many) still
  // runs the tests in the suite's home, and says that nothing watches.
  std::unique_ptr<Reaches> reaches;
  try {
    reaches = std::make_unique<Reaches>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the user's own places are not watched in this run: %s\n", e.what());
  }
  std::unique_ptr<veltrane::testing::SuiteHome> home;
  try {
    home = std::make_unique<veltrane::testing::SuiteHome>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot keep the tests away from the user's own places: %s\n", e.what());
    return 1;
  }
  if (reaches) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReachByTest(*reaches));
    ::testing::AddGlobalTestEnvironment(new NoReachAtTheEnd(*reaches));
  }
  return RUN_ALL_TESTS();
}

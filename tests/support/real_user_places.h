#pragma once

// Keeps a test binary away from the places of the user who runs it: the settings, the instance
// lock and the buses of a Veltrane that may be running on the same desktop.

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::testing {

// A folder of the binary's own that HOME, the XDG folders, the lock folder and both buses
// point into for the whole run; removed at the end.
class SuiteHome {
 public:
  SuiteHome();
  SuiteHome(const SuiteHome&) = delete;
  SuiteHome& operator=(const SuiteHome&) = delete;
  ~SuiteHome();

  const std::string& path() const { return root_; }

 private:
  std::string root_;
};

// Where a Veltrane of a user keeps its files: folders watched whole (the settings and lock
// folders), and runtime folders of which only the lock files count.
struct UserPlaces {
  std::vector<std::string> folders;
  std::vector<std::string> runtimes;
};

// Those of the running user: the password database's home, the HOME and XDG folders the binary
// was started with, /run/user/<uid>. Taken before SuiteHome moves the variables.
UserPlaces PlacesOfTheRunningUser();

// Watches such places and tells what reached them since the last look: making, removing or renaming
// anything there (by any process), and opening or writing a file there (by this process where the
// system names who did it, that is with fanotify, which needs root; else by any process).
class RealUserPlacesWatch {
 public:
  explicit RealUserPlacesWatch(const UserPlaces& places);
  RealUserPlacesWatch(const RealUserPlacesWatch&) = delete;
  RealUserPlacesWatch& operator=(const RealUserPlacesWatch&) = delete;
  ~RealUserPlacesWatch();

  // One line for each thing that happened there since the last call.
  std::vector<std::string> TakeReaches();
  // The folders and names watched, for the message of a failure.
  std::vector<std::string> Places() const;
  // Whether opens are told only when this process made them (fanotify could be had).
  bool NamesWhoOpened() const { return opens_ >= 0; }

 private:
  // The entries of folder that count: those named start...end ("" and "" for every entry,
  // the folder itself included); with whole, only the one named start.
  struct Watch {
    int descriptor;
    std::uint32_t events;
    std::string folder;
    std::string start;
    std::string end;
    bool whole;

    bool Counts(const std::string& name) const;
  };
  // The folder target and everything in it, and its making where it or a folder above is
  // missing.
  void WatchFolder(const std::string& target);
  void Add(const std::string& folder, std::uint32_t events, const std::string& start,
           const std::string& end, bool whole);

  void TakeOpens(std::vector<std::string>& reaches);
  void TakeEntryChanges(std::vector<std::string>& reaches);

  int fd_ = -1;
  int opens_ = -1;  // fanotify, where the system allows it
  std::vector<Watch> watches_;
  std::vector<Watch> fileWatches_;  // the folders fanotify watches
};

}  // namespace veltrane::testing

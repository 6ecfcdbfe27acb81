/*
 * Gives a test run folders of its own through the environment, and notices when something still
 * reaches the places the variables named before. PlacesOfTheRunningUser reads the inherited
 * environment, so it has to run before a SuiteHome is built, which overwrites the same variables
 * for the whole process. RealUserPlacesWatch turns the places into kernel watches, with inotify
 * and, where the system grants it, fanotify for opens and writes. Events queue in the kernel until
 * TakeReaches drains them, matches them against the recorded watches and returns readable lines.
 */
#include "support/real_user_places.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace veltrane::testing {
namespace {

// Everything that shows a file was made, changed, removed or opened.
constexpr std::uint32_t kAnyUse = IN_OPEN | IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                  IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                  IN_MOVE_SELF;
// What fanotify reports of the files in a folder, with the process that did it.
constexpr std::uint64_t kFileUse = FAN_OPEN | FAN_MODIFY | FAN_CLOSE_WRITE | FAN_EVENT_ON_CHILD;
// Entries coming and going: the only thing that counts of a folder above, since other programs
// of the desktop open ~/.config all the time, and what inotify adds where fanotify reports opens.
constexpr std::uint32_t kEntryChanges =
    IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Takes a variable only as an absolute path: unset, empty and relative values all come back as an
// empty string, which the callers treat as not given.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// Asks by effective user id, so the answer does not depend on HOME. getpwuid_r returns 0 with
// found left null for a user without an entry, hence the separate test.
std::string PasswordDatabaseHome() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return std::string();
  return found->pw_dir;
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string EventName(std::uint32_t mask) {
  static const std::pair<std::uint32_t, const char*> kNames[] = {
      {IN_OPEN, "opened"},          {IN_CREATE, "made"},         {IN_MODIFY, "written"},
      {IN_ATTRIB, "owner or mode"}, {IN_CLOSE_WRITE, "written"}, {IN_DELETE, "removed"},
      {IN_MOVED_FROM, "renamed"},   {IN_MOVED_TO, "renamed"},    {IN_DELETE_SELF, "removed"},
      {IN_MOVE_SELF, "renamed"}};
  // The first bit found in table order gives the word, and flags outside the table are passed
  // over: a mkdir arrives as IN_CREATE with IN_ISDIR and reads "made".
  for (const auto& [bit, name] : kNames)
    if ((mask & bit) != 0) return name;
  return "changed";
}

void SetEnvironment(const char* name, const std::string& value) {
  if (setenv(name, value.c_str(), 1) != 0) throw std::runtime_error(std::string("setenv ") + name);
}

// Makes one level only and fails on a folder that exists, so parents have to come first in the
// caller's list.
void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
}

}  // namespace

SuiteHome::SuiteHome() {
  const std::string base = Environment("TMPDIR").empty() ? "/tmp" : Environment("TMPDIR");
  std::string pattern = base + "/veltrane-suite-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a folder in " + base + ": " + std::strerror(errno));
  root_ = pattern;
  const std::string home = root_ + "/home";
  for (const std::string& folder : {home, home + "/.config", root_ + "/runtime", root_ + "/lock"})
    MakeFolder(folder);
  SetEnvironment("HOME", home);
  SetEnvironment("XDG_CONFIG_HOME", home + "/.config");
  SetEnvironment("XDG_CACHE_HOME", home + "/.cache");
  SetEnvironment("XDG_DATA_HOME", home + "/.local/share");
  SetEnvironment("XDG_STATE_HOME", home + "/.local/state");
  SetEnvironment("XDG_RUNTIME_DIR", root_ + "/runtime");
  SetEnvironment("VELTRANE_LOCK_DIR", root_ + "/lock");
  // Missing: no administrator's plan of this machine takes part.
  SetEnvironment("XDG_CONFIG_DIRS", root_ + "/machine");
  // Nobody answers there: a test that forgets its private bus never asks the real logind to
  // turn this machine off, nor shows a notice on the user's desktop.
  SetEnvironment("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root_ + "/no-system-bus");
  SetEnvironment("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root_ + "/no-session-bus");
}

SuiteHome::~SuiteHome() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

// Sets drop the places that several sources agree on: HOME=/home/u and
// XDG_CONFIG_HOME=/home/u/.config give /home/u/.config/veltrane once.
UserPlaces PlacesOfTheRunningUser() {
  std::set<std::string> folders;
  const std::string home = Environment("HOME");
  if (!home.empty()) folders.insert(home + "/.config/veltrane");
  const std::string config = Environment("XDG_CONFIG_HOME");
  if (!config.empty()) folders.insert(config + "/veltrane");
  const std::string databaseHome = PasswordDatabaseHome();
  if (!databaseHome.empty()) folders.insert(databaseHome + "/.config/veltrane");
  const std::string lock = Environment("VELTRANE_LOCK_DIR");
  if (!lock.empty()) folders.insert(lock);
  // Listed even when XDG_RUNTIME_DIR is unset or points elsewhere; the watch passes over a runtime
  // folder that does not exist.
  std::set<std::string> runtimes = {"/run/user/" + std::to_string(geteuid())};
  if (const std::string runtime = Environment("XDG_RUNTIME_DIR"); !runtime.empty())
    runtimes.insert(runtime);
  return {{folders.begin(), folders.end()}, {runtimes.begin(), runtimes.end()}};
}

RealUserPlacesWatch::RealUserPlacesWatch(const UserPlaces& places) {
  // Non-blocking, since TakeEntryChanges reads until nothing is left and would otherwise hang on
  // an empty queue.
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
  // Refused without root: opens are then taken from inotify, whoever made them.
  opens_ = fanotify_init(FAN_CLASS_NOTIF | FAN_NONBLOCK | FAN_CLOEXEC, O_RDONLY);
  for (const std::string& folder : places.folders) WatchFolder(folder);
  // The runtime folders hold much else (the bus, the desktop's sockets): only lock files count.
  for (const std::string& runtime : places.runtimes)
    if (IsDirectory(runtime)) Add(runtime, kAnyUse, "veltrane", ".lock", false);
}

RealUserPlacesWatch::~RealUserPlacesWatch() {
  if (fd_ >= 0) close(fd_);
  if (opens_ >= 0) close(opens_);
}

// Watches the target itself if it exists, and the nearest existing folder above it for one name.
// With /home/u/.config missing, the target /home/u/.config/veltrane leaves a watch on /home/u for
// the entry .config, whose making is then told.
void RealUserPlacesWatch::WatchFolder(const std::string& target) {
  const std::filesystem::path path = std::filesystem::path(target).lexically_normal();
  if (IsDirectory(path)) Add(path, kAnyUse, "", "", false);
  // The nearest folder that is there tells when the way down is made or replaced.
  std::filesystem::path child = path;
  std::filesystem::path parent = path.parent_path();
  while (!IsDirectory(parent) && parent != parent.parent_path()) {
    child = parent;
    parent = parent.parent_path();
  }
  if (IsDirectory(parent)) Add(parent, kEntryChanges, child.filename(), "", true);
}

void RealUserPlacesWatch::Add(const std::string& folder, std::uint32_t events,
                              const std::string& start, const std::string& end, bool whole) {
  // With fanotify at hand, opens and writes are its part and inotify keeps only the entry changes;
  // with kAnyUse on both, inotify would go on telling opens by any process. Watches on a folder
  // above come with kEntryChanges and skip this.
  if (opens_ >= 0 && events == kAnyUse) {
    if (fanotify_mark(opens_, FAN_MARK_ADD, kFileUse, AT_FDCWD, folder.c_str()) != 0)
      throw std::runtime_error("cannot watch " + folder + ": " + std::strerror(errno));
    // Named as the system names the files it reports: with links resolved.
    fileWatches_.push_back({-1, events, std::filesystem::canonical(folder), start, end, whole});
    events = kEntryChanges;
  }
  // A folder watched twice keeps one descriptor with both sets of events.
  const int descriptor = inotify_add_watch(fd_, folder.c_str(), events | IN_MASK_ADD);
  if (descriptor < 0)
    throw std::runtime_error("cannot watch " + folder + ": " + std::strerror(errno));
  // Two entries may share a descriptor, as when the lock folder lies directly in a runtime folder;
  // each keeps its own events and names, by which TakeEntryChanges tells them apart.
  watches_.push_back({descriptor, events, folder, start, end, whole});
}

std::vector<std::string> RealUserPlacesWatch::TakeReaches() {
  std::vector<std::string> reaches;
  TakeOpens(reaches);
  TakeEntryChanges(reaches);
  return reaches;
}

void RealUserPlacesWatch::TakeOpens(std::vector<std::string>& reaches) {
  if (opens_ < 0) return;
  alignas(fanotify_event_metadata) char buffer[4096];
  for (;;) {
    const ssize_t length = read(opens_, buffer, sizeof buffer);
    if (length <= 0) break;
    const auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
    for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // Has to come before the test of fd: an overflow event carries no file and would be dropped
      // there without a word.
      if ((event->mask & FAN_Q_OVERFLOW) != 0) {
        reaches.push_back("more than the watch could count");
        continue;
      }
      if (event->fd < 0) continue;
      char path[PATH_MAX] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(event->fd);
      const ssize_t size = readlink(link.c_str(), path, sizeof path - 1);
      // Each event brings an open descriptor that the reader has to close, so this comes before
      // the events of other processes are skipped.
      close(event->fd);
      // Another program of the user's (their own Veltrane) may use its files meanwhile.
      if (event->pid != getpid()) continue;
      const std::filesystem::path file(size > 0 ? std::string(path, static_cast<std::size_t>(size))
                                                : std::string());
      for (const Watch& watch : fileWatches_) {
        if (file.parent_path() != watch.folder || !watch.Counts(file.filename())) continue;
        // The kernel may merge events of one file: FAN_OPEN alone reads "opened", FAN_OPEN with
        // FAN_CLOSE_WRITE reads "written".
        const bool onlyOpened = (event->mask & ~FAN_OPEN) == 0;
        reaches.push_back(std::string(onlyOpened ? "opened" : "written") + ": " + file.string());
        break;
      }
    }
  }
}

void RealUserPlacesWatch::TakeEntryChanges(std::vector<std::string>& reaches) {
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t length = read(fd_, buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Moved on before any continue, by the header and the padded name, or the loop would stay on
      // the same event.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        reaches.push_back("more than the watch could count");
        continue;
      }
      const std::string name = event->len > 0 ? event->name : "";
      for (const Watch& watch : watches_) {
        // Events that the watch did not ask for, such as IN_IGNORED after a watched folder is
        // removed, fall out here.
        if (watch.descriptor != event->wd || (watch.events & event->mask) == 0) continue;
        if (!watch.Counts(name)) continue;
        reaches.push_back(EventName(event->mask) + ": " + watch.folder +
                          (name.empty() ? "" : "/" + name));
        break;
      }
    }
  }
}

bool RealUserPlacesWatch::Watch::Counts(const std::string& name) const {
  if (whole) return name == start;
  // For "veltrane" and ".lock", veltrane-2.0.2.lock counts and bus does not; an empty name, the
  // folder itself, passes only where start and end are both empty.
  return name.starts_with(start) && name.ends_with(end) && (!name.empty() || start.empty());
}

// watches_ is enough, since Add enters every fanotify folder there too. A runtime folder reads
// like /run/user/1000/veltrane*.lock.
std::vector<std::string> RealUserPlacesWatch::Places() const {
  std::vector<std::string> places;
  for (const Watch& watch : watches_)
    places.push_back(watch.folder + "/" +
                     (watch.whole ? watch.start : watch.start + "*" + watch.end));
  return places;
}

}  // namespace veltrane::testing

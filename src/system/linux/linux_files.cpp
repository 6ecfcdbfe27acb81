#include "system/linux/linux_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "system/linux/last_error.h"
#include "system/linux/linux_settings_directory.h"

namespace veltrane {

std::size_t ReadFully(int fd, std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

namespace {

// The settings file holds a scrambled, not a protected, password: only its owner may read it.
constexpr mode_t kOwnerOnly = 0600;
// The settings folder is the user's alone, as the XDG rules ask of a folder they create.
constexpr mode_t kOwnerOnlyDirectory = 0700;
// A save of another instance may put a new file under the name between our open and our lock;
// after this many such turns the file counts as held.
constexpr int kOpenAttempts = 8;

long WindowsError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kERROR_FILE_NOT_FOUND;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
      return kERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
      return kERROR_DISK_FULL;
    case EROFS:
      return kERROR_WRITE_PROTECT;
    case EIO:
      return kERROR_WRITE_FAULT;
    default:
      return kERROR_ACCESS_DENIED;
  }
}

// A failed call leaves its code and the system's words for it, as Windows does: a save that
// fails can then say why.
long NoteFailure(long code, std::string text) {
  SetLastSystemError(static_cast<std::uint32_t>(code), std::move(text));
  return code;
}

long NoteErrno(int error) {
  return NoteFailure(WindowsError(error), std::strerror(error));
}

bool FailWith(long code, std::string text) {
  NoteFailure(code, std::move(text));
  return false;
}

bool FailWithErrno(int error) {
  NoteErrno(error);
  return false;
}

// Like the Windows read-only attribute: it holds for root as well, whom open(2) lets write.
bool IsReadOnly(const struct stat& status) {
  return (status.st_mode & 0222) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

class LinuxFile final : public ExclusiveFile {
 public:
  explicit LinuxFile(int fd) : fd_(fd) {}
  ~LinuxFile() override { close(fd_); }

  std::size_t ReadFile(std::uint8_t* buffer, std::size_t count) override {
    return ReadFully(fd_, buffer, count);
  }

  std::size_t WriteFile(const std::uint8_t* data, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = write(fd_, data + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) NoteErrno(errno);
      // A write that moves nothing has met the end of the room on the disk.
      if (n == 0) NoteErrno(ENOSPC);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  bool FlushFileBuffers() override {
    int result;
    do {
      result = fsync(fd_);
    } while (result != 0 && errno == EINTR);
    if (result != 0) NoteErrno(errno);
    return result == 0;
  }

 private:
  int fd_;
};

// A save or a load holds its lock for a few milliseconds only: one that meets it waits that
// long rather than failing, and a file held for longer is refused all the same.
constexpr int kLockWaits = 25;
constexpr auto kLockWait = std::chrono::milliseconds(10);

bool LockWithin(int fd, int operation) {
  for (int wait = 0;; ++wait) {
    if (flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK || wait == kLockWaits) return false;
    std::this_thread::sleep_for(kLockWait);
  }
}

void SyncDirectoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  const std::string directory =
      cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
  const Descriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) fsync(fd.get());
}

}  // namespace

FileOpenResult LinuxFiles::CreateFileA(const std::string& path, FileAccess access,
                                       FileCreation creation) {
  const bool create = creation == FileCreation::CreateAlways;
  // O_NONBLOCK keeps a FIFO under the name from hanging the open; it is refused right after.
  const int flags =
      O_CLOEXEC | O_NONBLOCK | (access == FileAccess::Read && !create ? O_RDONLY : O_RDWR);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    bool created = false;
    Descriptor fd;
    if (!create) {
      fd.reset(open(path.c_str(), flags));
    } else {
      fd.reset(open(path.c_str(), flags | O_CREAT | O_EXCL, kOwnerOnly));
      created = fd.get() >= 0;
      if (!created && errno == EEXIST) {
        // What stands under the name is never opened through: a link to a file elsewhere
        // would otherwise be emptied and written.
        fd.reset(open(path.c_str(), flags | O_NOFOLLOW));
        // The file went away between the two opens: start again.
        if (fd.get() < 0 && errno == ENOENT) continue;
      }
    }
    if (fd.get() < 0) return {nullptr, NoteErrno(errno)};

    struct stat opened {};
    if (fstat(fd.get(), &opened) != 0) return {nullptr, NoteErrno(errno)};
    if (!S_ISREG(opened.st_mode))
      return {nullptr, NoteFailure(kERROR_ACCESS_DENIED, "the name is not a plain file")};
    // Only a file that is ours and has no other name is emptied in place: a hard link would
    // carry the emptying to a file elsewhere, and another user's file is theirs to keep.
    if (create && !created && (opened.st_nlink != 1 || opened.st_uid != geteuid()))
      return {nullptr, NoteFailure(kERROR_ACCESS_DENIED, "the file is not this user's alone")};
    if (!created && (create || access == FileAccess::ReadWrite) && IsReadOnly(opened))
      return {nullptr, NoteFailure(kERROR_ACCESS_DENIED, "the file is read-only")};

    // Loads share with loads: two starts reading the plan at once must not see each other as
    // a file that cannot be read.
    const bool reading = access == FileAccess::Read && !create;
    if (!LockWithin(fd.get(), reading ? LOCK_SH : LOCK_EX)) {
      if (errno == EWOULDBLOCK)
        return {nullptr, NoteFailure(kERROR_SHARING_VIOLATION, "another program holds the file")};
      return {nullptr, NoteErrno(errno)};
    }

    // A replacement may have taken the name while we were opening: the lock must be on the
    // file the name stands for now.
    struct stat named {};
    if (stat(path.c_str(), &named) != 0 || !SameFile(opened, named)) continue;

    // Emptied only now, under our lock, so that a file someone else holds is never touched.
    if (create && (ftruncate(fd.get(), 0) != 0 || fchmod(fd.get(), kOwnerOnly) != 0))
      return {nullptr, NoteErrno(errno)};
    return {std::make_unique<LinuxFile>(fd.release()), kERROR_SUCCESS};
  }
  return {nullptr,
          NoteFailure(kERROR_SHARING_VIOLATION, "another program keeps replacing the file")};
}

bool LinuxFiles::DeleteFileA(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
  if (S_ISREG(status.st_mode)) {
    if (IsReadOnly(status)) return false;
    // A file we may not open (another user's) cannot be held by us; one we can open is
    // left alone while someone holds it.
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (fd.get() >= 0 && flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  }
  return unlink(path.c_str()) == 0;
}

bool LinuxFiles::CreateDirectoryA(const std::string& path) {
  std::string directory = path;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (directory.empty()) return false;
  std::vector<std::string> names;
  for (std::size_t start = 0; start < directory.size();) {
    const std::size_t cut = std::min(directory.find('/', start), directory.size());
    if (cut > start) names.push_back(directory.substr(start, cut - start));
    start = cut + 1;
  }
  if (names.empty()) return false;
  // Each folder is made relative to a handle on the one above it, and only after a look at
  // what that handle holds: a folder in another user's home (root run with the user's HOME)
  // would be root's, and the user could then neither use nor remove it.
  Descriptor above(open(directory[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (above.get() < 0) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const char* name = names[i].c_str();
    int next = openat(above.get(), name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next >= 0) {
      above.reset(next);
      if (last) return false;
      continue;
    }
    if (errno != ENOENT) return false;
    struct stat parent {};
    if (fstat(above.get(), &parent) != 0 || !MayMakeFolderIn(parent)) return false;
    if (mkdirat(above.get(), name, kOwnerOnlyDirectory) != 0) return false;
    if (last) return true;
    next = openat(above.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return false;
    above.reset(next);
  }
  return false;
}

bool LinuxFiles::RemoveDirectoryA(const std::string& path) {
  return rmdir(path.c_str()) == 0;
}

bool LinuxFiles::ReplaceFileA(const std::string& target, const std::string& replacement,
                              std::unique_ptr<ExclusiveFile> heldTarget) {
  struct stat status {};
  if (lstat(replacement.c_str(), &status) != 0) return FailWithErrno(errno);
  if (!S_ISREG(status.st_mode))
    return FailWith(kERROR_ACCESS_DENIED, "the new file is not a plain file");

  Descriptor ownLock;
  if (stat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode))
      return FailWith(kERROR_ACCESS_DENIED, "the name is not a plain file");
    if (IsReadOnly(status)) return FailWith(kERROR_ACCESS_DENIED, "the file is read-only");
    if (!heldTarget) {
      // Nobody else may hold the file that goes away.
      ownLock.reset(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
      if (ownLock.get() < 0) return FailWithErrno(errno);
      if (flock(ownLock.get(), LOCK_EX | LOCK_NB) != 0)
        return FailWith(kERROR_SHARING_VIOLATION, "another program holds the file");
    }
  } else if (errno != ENOENT) {
    return FailWithErrno(errno);
  }

  if (rename(replacement.c_str(), target.c_str()) != 0) return FailWithErrno(errno);
  SyncDirectoryOf(target);
  return true;
}

}  // namespace veltrane

// Loads any settings file: nothing may crash or read past the file, the store must be what
// laying the file's bytes over it gives, and what is loaded must survive being used and saved.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "store/alarm.h"
#include "support/fake_system.h"

namespace {

using veltrane::ExclusiveFile;
using veltrane::FileAccess;
using veltrane::FileCreation;
using veltrane::FileOpenResult;
using veltrane::kSettingsFileSize;
using Image = std::array<std::uint8_t, kSettingsFileSize>;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The file is the fuzzer's own buffer, read where it lies: a read past its end is caught by
// the address sanitizer.
class BufferFile : public ExclusiveFile {
 public:
  BufferFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t ReadFile(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t taken = std::min(count, size_ - position_);
    if (taken > 0) std::memcpy(buffer, data_ + position_, taken);
    position_ += taken;
    return taken;
  }
  std::size_t WriteFile(const std::uint8_t*, std::size_t) override { return 0; }
  bool FlushFileBuffers() override { return true; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

class FuzzedFileSystem : public veltrane::testing::FakeSystem {
 public:
  FuzzedFileSystem(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  FileOpenResult CreateFileA(const std::string& path, FileAccess access,
                             FileCreation creation) override {
    if (creation == FileCreation::OpenExisting && access == FileAccess::Read)
      return {std::make_unique<BufferFile>(data_, size_), veltrane::kERROR_SUCCESS};
    return FakeSystem::CreateFileA(path, access, creation);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The store before the load: no byte is zero, so a byte that keeps its value shows.
Image FormerImage() {
  Image image{};
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>((i * 151 + 7) % 255 + 1);
  return image;
}

// The rule, as simply as it can be put: the file's bytes from offset 0 on, as far as the file
// reaches and no further than the image; every other byte keeps its former value.
Image Overlay(const Image& former, const std::uint8_t* data, std::size_t size) {
  Image expected = former;
  for (std::size_t i = 0; i < size && i < expected.size(); ++i) expected[i] = data[i];
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedFileSystem system(data, size);
  veltrane::TAlarm alarm(system);
  const Image former = FormerImage();
  alarm.OverlaySettingsImage(former.data(), former.size());

  alarm.LoadSettings();
  const Image expected = Overlay(former, data, size);
  Require(alarm.SettingsImage() == expected);

  // Whatever a damaged file holds is used as it stands: strings, passwords, the due check.
  for (std::int32_t n = 1; n <= veltrane::kProgramCount; ++n) {
    veltrane::ShutdownProgram program;
    alarm.GetProgram(n, program);
    const std::string user = program.UserName.value();
    Require(user.size() <= veltrane::kCountedStringCapacity);
    const std::string password =
        veltrane::TAlarm::UnscramblePassword(user, program.Password.value());
    Require(veltrane::TAlarm::ScramblePassword(user, password) == program.Password.value());
  }
  alarm.FindDueProgram();

  alarm.SaveSettings();
  const auto saved = system.files.find(system.settingsDirectory + "VRN20.VRN");
  Require(saved != system.files.end());
  Require(saved->second.data.size() == kSettingsFileSize);
  Require(std::equal(expected.begin(), expected.end(), saved->second.data.begin()));
  return 0;
}

#include "system/win32/win32_machine_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "store/alarm.h"
#include "support/fake_system.h"
#include "system/file_calls.h"
#include "system/win32/win32_files.h"
#include "system/win32/windows_api.h"
#include "windows_test_support.h"

// sddl.h builds on the types of windows.h.
#include <sddl.h>

namespace veltrane {
namespace {

using testing::TemporaryFolder;
using testing::WriteWholeFile;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(Win32MachinePlanTest, ThePlanLivesInProgramDataVeltrane) {
  const std::vector<std::string> directories = Win32MachinePlanDirectories();
  ASSERT_EQ(directories.size(), 1u);
  EXPECT_TRUE(Upper(directories[0]).ends_with("\\PROGRAMDATA\\VELTRANE\\")) << directories[0];
}

// Who may write the file or its folder, as Windows describes it. The default of a new folder
// in ProgramData lets Users add files: refused until the installer has locked it down.
TEST(Win32MachinePlanTest, OnlyAnAccessListOfTheAdministratorsIsTrusted) {
  struct Case {
    const wchar_t* sddl;
    const char* refusal;  // "" when trusted
  };
  const Case cases[] = {
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)", ""},
      {L"O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;WD)", ""},
      {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
       L"D:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
       L"(A;;FRFX;;;BU)",
       ""},
      // CREATOR OWNER's full control reaches only what is made inside.
      {L"O:BAD:(A;OICIIO;GA;;;CO)(A;;FA;;;BA)(A;;FRFX;;;BU)", ""},
      {L"O:BUD:(A;;FA;;;BA)(A;;FRFX;;;BU)", "X does not belong to the administrators"},
      {L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;BA)", "X does not belong to the administrators"},
      {L"O:BA", "X can be written by every user"},
      {L"O:BAD:(A;;FA;;;BA)(A;;FA;;;BU)", "X can be written by users other than"},
      {L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", "X can be written by users other than"},  // add file
      {L"O:BAD:(A;;FA;;;BA)(A;;0x4;;;WD)", "X can be written by users other than"},  // append
      {L"O:BAD:(A;;FA;;;BA)(A;;WD;;;AU)", "X can be written by users other than"},   // re-permit
      {L"O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", "X can be written by users other than"},   // delete
      {L"O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", "X can be written by users other than"},
      {L"O:BAD:(A;;FA;;;BA)(A;;GA;;;S-1-5-21-1-2-3-1001)", "X can be written by users other than"},
      // ProgramData's own: Users may add files and folders to this folder.
      {L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)(A;OICI;0x1200a9;;;BU)"
       L"(A;CI;0x100116;;;BU)",
       "X can be written by users other than"},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    const std::string refusal = MachinePlanPermissionRefusal(descriptor, "X");
    ::LocalFree(descriptor);
    EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty()) << refusal;
  }
}

TEST(Win32MachinePlanTest, AMissingPlanIsNoPlanAndAPlanTheUserMadeIsRefused) {
  TemporaryFolder folder;
  const std::string plan = folder / "VRN20.VRN";
  const TrustedFileResult missing = OpenWin32MachinePlan(plan);
  EXPECT_EQ(missing.error, kERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing.file, nullptr);
  EXPECT_EQ(missing.refusal, "");

  // Made by the running user, who owns it and may write it.
  WriteWholeFile(plan, std::vector<std::uint8_t>(kSettingsFileSize, 0));
  const TrustedFileResult made = OpenWin32MachinePlan(plan);
  EXPECT_EQ(made.file, nullptr);
  EXPECT_EQ(made.error, kERROR_ACCESS_DENIED);
  EXPECT_EQ(made.refusal.rfind("The machine plan " + plan, 0), 0u) << made.refusal;
}

// The store over the real files and the real check: a plan in ProgramData\Veltrane that the user
// could have written is not used, and the user is told.
class MachinePlanSystem : public WithFileCalls<testing::FakeSystem, Win32Files> {
 public:
  std::vector<std::string> MachinePlanDirectories() override {
    return Win32MachinePlanDirectories();
  }
  TrustedFileResult OpenMachinePlan(const std::string& path) override {
    return OpenWin32MachinePlan(path);
  }
};

TEST(Win32MachinePlanTest, AnUntrustedPlanInProgramDataIsIgnoredAndTold) {
  MachinePlanSystem system;
  TemporaryFolder settings;
  system.settingsDirectory = settings.path();
  const std::string folder = Win32MachinePlanDirectories().at(0);
  ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::string plan = folder + kSettingsFileName;
  std::vector<std::uint8_t> image(kSettingsFileSize, 0);
  image[2] = 1;   // Tuesday
  image[99] = 1;  // Timer mode on, at 00:00
  WriteWholeFile(plan, image);

  TAlarm alarm(system);
  alarm.LoadSettings();
  alarm.LoadMachinePlan();
  EXPECT_FALSE(alarm.IsMachineProgram(1));
  EXPECT_NE(alarm.SettingsNotice().find("The machine plan " + plan), std::string::npos)
      << alarm.SettingsNotice();
  EXPECT_NE(alarm.SettingsNotice().find("not used"), std::string::npos);
  ::DeleteFileA(plan.c_str());
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace veltrane

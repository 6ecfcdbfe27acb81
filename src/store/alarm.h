#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/shutdown_program.h"
#include "system/system.h"

namespace veltrane {

inline constexpr int kProgramCount = 10;
inline constexpr std::size_t kReserved1Size = 260;
inline constexpr std::size_t kReserved2Size = 9;
inline constexpr std::size_t kSettingsFileSize = 1281;
inline constexpr const char* kSettingsFileName = "VRN20.VRN";

// What the store needs of the running application: the request to end the run. The request
// only marks the end; the message loop stops at its next turn.
class EndRequest {
 public:
  virtual ~EndRequest() = default;
  virtual void Terminate() = 0;
};

// What became of the request for the action: refused, with the words for the user; asked and
// not answered yet; or accepted.
struct ShutdownOutcome {
  bool refused = false;
  std::string message;   // "The system refused to turn the power off: ..." when refused
  bool pending = false;  // the request is out and the system has not answered yet
  // With pending: the answer was lost on its way, and none will come; the system may still act.
  bool lost = false;
  std::string saveFailure;  // the save before the request failed: why, for the user
};

// The schedule store: the ten programs, the program chosen to run and the two options.
// Program numbers run 1..10 and are not checked; every caller passes 1..10.
class TAlarm {
 public:
  explicit TAlarm(System& system) : system_(system) {}

  // Copies program n out of the store.
  void GetProgram(std::int32_t n, ShutdownProgram& program) const;
  // Copies a whole record over program n; nothing else changes.
  void PutProgram(std::int32_t n, const ShutdownProgram& program);
  // Makes program n the current one: FCurrentNumber := n, FCurrent := a copy of it.
  void SelectProgram(std::int32_t n);
  std::int32_t CurrentProgramNumber() const { return FCurrentNumber; }
  // The snapshot of the program chosen to run.
  const ShutdownProgram& CurrentProgram() const { return FCurrent; }

  void SetStartMinimized(bool value) { FStartMinimized = value ? 1 : 0; }
  bool StartMinimized() const { return FStartMinimized != 0; }
  void SetDisableHints(bool value) { FDisableHints = value ? 1 : 0; }
  bool DisableHints() const { return FDisableHints != 0; }

  // Asks the system for its version each time: true only for a successful query that reports
  // the NT platform.
  bool IsNTPlatform() const;

  // Fills the store from the settings file in the settings directory (or, until the first
  // save, from one an earlier version left beside the executable); every failure is silent.
  // A file that is there but cannot be read leaves the store as it was and is never
  // overwritten by a save of this store.
  void LoadSettings();
  // Writes the store to the settings file; the store never changes, and a failed save leaves
  // the old file whole. "" when saved; else what the user must be told, with the system's
  // reason ("the disk is full"); the caller says what becomes of the plan. Nothing is written, and
  // nothing said, where the last load found the place refused or the file unreadable: that was told
  // at the start.
  std::string SaveSettings() const;
  // What the last save said; "" when it saved, or none has been tried.
  const std::string& LastSaveFailure() const { return lastSaveFailure_; }
  // What the user must be told once about the last load: a settings place that another user
  // controls, or a file that is there but cannot be read, and a machine plan that is not used
  // because someone other than the administrator could have written it. "" when all went well.
  const std::string& SettingsNotice() const { return settingsNotice_; }

  // Reads the administrator's plan, the same format as the settings file, from the first of
  // the system's machine-plan folders that holds one it may trust; never written. Untrusted
  // plans are skipped, and why is added to SettingsNotice. Called once, after LoadSettings.
  void LoadMachinePlan();
  // Whether program n is the administrator's: planned in the machine plan (IsPlannedProgram).
  // Such a program is shown, fired and run now from the machine plan's record; PutProgram
  // leaves it alone, and the user's own bytes for it stay in the settings file untouched.
  bool IsMachineProgram(std::int32_t n) const;

  // The settings file's 1281 bytes for the store as it is now.
  std::array<std::uint8_t, kSettingsFileSize> SettingsImage() const;
  // Lays the first length bytes of a settings image over the store; the rest keeps its value.
  void OverlaySettingsImage(const std::uint8_t* bytes, std::size_t length);

  // Reversible byte-wise transform of a password keyed by a user name; at most 36 bytes out.
  static std::string ScramblePassword(std::string_view key, std::string_view text);
  static std::string UnscramblePassword(std::string_view key, std::string_view text);

  // Whether a program is due at this minute; the last due one becomes current.
  bool FindDueProgram();
  // Performs the current program's action and asks the application to end; a request the
  // system refuses (or whose right it refuses), or an automatic logon that cannot be prepared,
  // leaves the application running and says why.
  // A request the system has not answered yet is pending: never a refusal, since the system
  // may still carry it out.
  // The store is saved first; a save that fails never stops the action, and is told in
  // ShutdownOutcome::saveFailure.
  ShutdownOutcome ExecuteShutdown(EndRequest& application);
  // The system's answer to a pending request, without waiting: accepted (the application is
  // asked to end), refused (with the words for the user), or still pending.
  ShutdownOutcome ExitRequestAnswer(EndRequest& application);
  // Writes the automatic-logon values and the restore entry for the next start. "" when done
  // (or nothing is to be done); else why not, with the registry left as it was.
  [[nodiscard]] std::string PrepareAutoLogon();

  System& system() const { return system_; }

 private:
  // Program n as it acts: the administrator's where the machine plan holds it, else the user's.
  const ShutdownProgram& slot(std::int32_t n) const;
  // The failure of one save as the user reads it; "" when it saved.
  std::string WriteSettingsFile() const;
  // ExecuteShutdown after its save.
  ShutdownOutcome RequestShutdown(EndRequest& application);

  System& system_;
  std::array<ShutdownProgram, kProgramCount> FPrograms{};
  ShutdownProgram FCurrent{};
  std::array<std::uint8_t, kReserved1Size> FReserved1{};
  std::uint8_t FStartMinimized = 0;
  std::uint8_t FDisableHints = 0;
  std::int32_t FCurrentNumber = 0;
  std::array<std::uint8_t, kReserved2Size> FReserved2{};
  std::array<ShutdownProgram, kProgramCount> machinePrograms_{};
  std::array<bool, kProgramCount> machineOwned_{};
  bool settingsUnread_ = false;  // the last load met a file it could not read or may not use
  std::string settingsNotice_;
  mutable std::string lastSaveFailure_;
};

}  // namespace veltrane

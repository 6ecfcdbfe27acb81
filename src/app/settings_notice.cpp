/*
 * Sends the store's notice to a stream, then to a message box.
 */
#include "app/settings_notice.h"

#include <string>

namespace veltrane {

void TellSettingsNotice(const TAlarm& alarm, widgets::Application& app, std::FILE* stream) {
  const std::string& notice = alarm.SettingsNotice();
  if (notice.empty()) return;
  std::fputs(("veltrane: " + notice + "\n").c_str(), stream);
  // A buffered stream could otherwise hold the line back.
  std::fflush(stream);
  app.ShowModelessMessage(notice, app.Title(), widgets::MessageIcon::Warning);
}

}  // namespace veltrane

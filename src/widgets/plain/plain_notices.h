#pragma once

// The plain backend's notices; the application owns one.

#include <string>

#include "widgets/notice_channel.h"
#include "widgets/plain/plain_application.h"

namespace veltrane::widgets {

// Notices on plain data: what was shown and closed, and the shown one for simulated choices.
class PlainApplication::RecordingNotices final : public NoticeChannel {
 public:
  explicit RecordingNotices(PlainApplication& app) : app_(app) {}
  void Show(const Notice& notice) override {
    app_.notices.push_back(notice.title + ": " + notice.text +
                           (notice.abortAction ? " [Abort]" : ""));
    shown_ = true;
    abortOffered_ = notice.abortAction;
  }
  void Close() override {
    ++app_.noticesClosed;
    shown_ = false;
  }
  bool chooseAbort() {
    if (!shown_ || !abortOffered_ || !OnAbort) return false;
    shown_ = false;
    OnAbort();
    return true;
  }
  bool click() {
    if (!shown_ || !OnClick) return false;
    OnClick();
    return true;
  }

 private:
  PlainApplication& app_;
  bool shown_ = false;
  bool abortOffered_ = false;
};

}  // namespace veltrane::widgets

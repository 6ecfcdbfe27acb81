#pragma once

#include <functional>
#include <string>

#include "widgets/bitmap.h"
#include "widgets/component.h"

namespace veltrane::widgets {

// An icon in the notification area, there while active (inactive at first).
class TrayIcon final : public Component {
 public:
  TrayIcon(Form& owner, std::string name);
  ~TrayIcon() override;

  void SetActive(bool active);
  bool Active() const { return active_; }

  void SetIcon(const Bitmap& icon);
  const Bitmap& GetIcon() const { return icon_; }

  // The tooltip.
  void SetHint(std::string hint);
  const std::string& Hint() const { return hint_; }

  // For backends: a click with the left or the right button (unguarded).
  void userClick() {
    if (OnClick) OnClick();
  }

  // A click with either button; a double click counts once.
  std::function<void()> OnClick;

 private:
  bool active_ = false;
  Bitmap icon_;
  std::string hint_;
};

}  // namespace veltrane::widgets

#pragma once

#include "widgets/widgets.h"

namespace veltrane {

// The Info dialog: made hidden at start-up, shown modally by the main window's Info command
// and kept until the end of the run.
class TAboutBox final : public widgets::Form {
 public:
  explicit TAboutBox(widgets::Application& app);
  ~TAboutBox() override;

  // Closes the dialog, as its close box does.
  void OKButtonClick();

  widgets::Panel Panel1;
  widgets::Image Image1;
  widgets::Label ProductName;
  widgets::Label Label1;
  widgets::SpeedButton OKButton;
};

}  // namespace veltrane

#pragma once

#include "widgets/control.h"
#include "widgets/panel.h"

namespace veltrane::widgets {

// A framed strip without contents (raised at first).
class Bevel final : public Control {
 public:
  Bevel(Container& parent, std::string name);
  ~Bevel() override;

  void SetCut(BevelCut cut);
  BevelCut Cut() const { return cut_; }

 private:
  BevelCut cut_ = BevelCut::Raised;
};

}  // namespace veltrane::widgets

#pragma once

#include "widgets/container.h"

namespace veltrane::widgets {

enum class BevelCut { None, Raised, Lowered };

// A container without a caption, framed by an outer and an inner bevel (raised and none at
// first).
class Panel final : public Container {
 public:
  Panel(Container& parent, std::string name);
  ~Panel() override;

  void SetBevels(BevelCut outer, BevelCut inner);
  BevelCut BevelOuter() const { return outer_; }
  BevelCut BevelInner() const { return inner_; }

 private:
  BevelCut outer_ = BevelCut::Raised;
  BevelCut inner_ = BevelCut::None;
};

}  // namespace veltrane::widgets

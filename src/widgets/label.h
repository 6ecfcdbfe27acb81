#pragma once

#include <string>

#include "widgets/control.h"

namespace veltrane::widgets {

enum class Alignment { Left, Center, Right };

// Text of a fixed size on the container's background.
class Label final : public Control {
 public:
  Label(Container& parent, std::string name);
  ~Label() override;

  void SetCaption(std::string caption);
  const std::string& Caption() const { return caption_; }

  void SetAlignment(Alignment alignment);
  Alignment GetAlignment() const { return alignment_; }

 private:
  std::string caption_;
  Alignment alignment_ = Alignment::Left;
};

}  // namespace veltrane::widgets

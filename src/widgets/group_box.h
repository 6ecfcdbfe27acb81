#pragma once

#include <string>

#include "widgets/container.h"

namespace veltrane::widgets {

// A frame with a caption; the caption is drawn in the box's font, which its children take
// too unless they have their own. Children are placed from the box's top-left corner.
class GroupBox final : public Container {
 public:
  GroupBox(Container& parent, std::string name);
  ~GroupBox() override;

  void SetCaption(std::string caption);
  const std::string& Caption() const { return caption_; }

 private:
  std::string caption_;
};

}  // namespace veltrane::widgets

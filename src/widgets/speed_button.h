#pragma once

#include <functional>
#include <string>

#include "widgets/bitmap.h"
#include "widgets/control.h"

namespace veltrane::widgets {

enum class GlyphLayout { Left, Right };

// A flat button with a glyph and a caption ("&" marks the accelerator); it never takes the
// focus. With a group index other than 0 it latches: the latching buttons of one container
// that share a group index release each other, and with all-up allowed a click on a down
// button raises it. Give independent toggles distinct group indexes.
class SpeedButton final : public Control {
 public:
  SpeedButton(Container& parent, std::string name);
  ~SpeedButton() override;

  void SetCaption(std::string caption);
  const std::string& Caption() const { return caption_; }

  void SetGlyph(const Glyph& glyph);
  const Glyph& GetGlyph() const { return glyph_; }
  void SetLayout(GlyphLayout layout);
  GlyphLayout Layout() const { return layout_; }

  void SetGroupIndex(int index);
  int GroupIndex() const { return groupIndex_; }
  void SetAllowAllUp(bool allow);
  bool AllowAllUp() const { return allowAllUp_; }
  // Latched down; only a latching button goes down. Putting one down releases its group.
  void SetDown(bool down);
  bool Down() const { return down_; }

  // A click made by the program: the handler runs, the latch stays as it is.
  void Click();
  // A mouse click: a latching button changes its latch first, then the handler runs.
  void userClick();

  std::function<void()> OnClick;

 private:
  std::string caption_;
  Glyph glyph_;
  GlyphLayout layout_ = GlyphLayout::Left;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
};

}  // namespace veltrane::widgets

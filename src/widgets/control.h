#pragma once

#include <string>

#include "widgets/color.h"
#include "widgets/component.h"
#include "widgets/font.h"

namespace veltrane::widgets {

class Container;

// Left, top, width and height in pixels, within the parent's client area.
// What a screen reader is told a control is. Default leaves it to the control's kind; a flat
// button takes whichever its use calls for, and Hidden keeps a part of a longer text (read
// through another control's name) out of the reading.
enum class AccessibleRole { Default, PushButton, ToggleButton, CheckBox, RadioButton, Hidden };

struct Place {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

// A visible control. Every setter compares first and does nothing, not even tell the peer,
// when the value is already what it holds: the window rewrites its controls once a second
// and must not flicker.
class Control : public Component {
 public:
  ~Control() override;

  // The container this control sits in; null for a form.
  Container* Parent() const { return parent_; }

  void SetPlace(const Place& place);
  void SetBounds(int left, int top, int width, int height) { SetPlace({left, top, width, height}); }
  const Place& GetPlace() const { return place_; }

  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  // Enabled, and so are all its containers: only then does it take input.
  bool EnabledInTree() const;

  void SetVisible(bool visible);
  bool Visible() const { return visible_; }

  // "\r\n" in a hint is a line break. An empty hint shows the nearest container's hint; the
  // controls that show a container's hint hear of its changes (Property::Hint).
  void SetHint(std::string hint);
  const std::string& Hint() const { return hint_; }
  // What resting the mouse on the control shows ("" for nothing).
  std::string ShownHint() const;

  // A control without a font of its own uses its container's, and hears of its changes
  // (Property::Font): not every toolkit passes a font on to the children (Win32 does not).
  void SetFont(const Font& font);
  const Font& GetFont() const;
  bool HasOwnFont() const { return ownFont_; }

  // Background; containers and edits use it.
  void SetColor(Color color);
  Color GetColor() const { return color_; }

  // The name a screen reader reads; empty takes the caption without its accelerator mark.
  void SetAccessibleName(std::string name);
  const std::string& AccessibleName() const { return accessibleName_; }
  void SetAccessibleRole(AccessibleRole role);
  AccessibleRole GetAccessibleRole() const { return accessibleRole_; }

  // Whether the Tab key stops here; a mouse click still focuses a control that takes focus.
  void SetTabStop(bool tabStop);
  bool TabStop() const { return tabStop_; }
  // Position among the Tab stops of the same container, from 0.
  void SetTabOrder(int order);
  int TabOrder() const { return tabOrder_; }

 protected:
  Control(Container& parent, std::string name, ComponentKind kind);
  // A form: no parent.
  Control(Application& app, Form& self, std::string name, ComponentKind kind);

 private:
  // Tells the peers of the controls inside that take this property from here.
  void TellInheritors(Property what);

  Container* parent_;
  Place place_;
  bool enabled_ = true;
  bool visible_ = true;
  std::string hint_;
  Font font_;
  bool ownFont_ = false;
  Color color_ = colors::ButtonFace;
  std::string accessibleName_;
  AccessibleRole accessibleRole_ = AccessibleRole::Default;
  bool tabStop_ = false;
  int tabOrder_ = 0;
};

}  // namespace veltrane::widgets

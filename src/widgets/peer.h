#pragma once

namespace veltrane::widgets {

// What a component is; a backend makes the matching real control for it.
enum class ComponentKind {
  Form,
  Panel,
  GroupBox,
  Bevel,
  Label,
  Image,
  SpeedButton,
  CheckBox,
  RadioButton,
  Edit,
  SpinEdit,
  Timer,
  TrayIcon,
};

// The part of a component's state that changed; the peer reads the new value from the
// component itself.
enum class Property {
  Place,
  Enabled,
  Visible,
  Hint,
  Font,
  Color,
  TabStop,
  TabOrder,
  Caption,
  Text,
  Checked,
  Down,  // the latch, and whether the button latches at all
  Value,
  Range,
  MaxLength,
  PasswordChar,
  AutoSelect,
  Glyph,
  Layout,
  Alignment,
  Picture,
  Bevel,
  BorderStyle,
  Icon,
  Accessible,  // name and role for screen readers
  ActiveControl,
  Interval,
  Active,
  Announcement,  // a form's text for screen readers to speak now; never applied at creation
};

// A backend's mirror of one component. Components call Changed only when a value really
// changed, so a peer never needs to compare before it updates its real control.
class Peer {
 public:
  virtual ~Peer() = default;
  // The component's property has a new value.
  virtual void Changed(Property what) = 0;
};

}  // namespace veltrane::widgets

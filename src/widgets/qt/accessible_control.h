#pragma once

#include <QWidget>

#include "widgets/control.h"

namespace veltrane::widgets {

// Forms read as windows (a plain widget is a filler to Qt). Buttons and labels tell screen readers the role their control plays rather than what Qt
// guesses from the widget: a latching flat button is a check box to Qt, and so is a radio
// button that leaves selection to the program. The role is read from the widget each time,
// so a widget must be marked before anything asks for its accessible interface.
void MarkAccessibleControl(QWidget& widget);
// Only a marked widget takes a role; the others keep the interface Qt gives their class.
void SetAccessibleRole(QWidget& widget, AccessibleRole role);
// Once per process, before the first window is shown.
void InstallAccessibleControlFactory();

}  // namespace veltrane::widgets

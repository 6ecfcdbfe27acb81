/*
 * Gives marked widgets an accessible interface that reports the role of the control they draw. The
 * role travels as a dynamic property on the widget: marking sets it to Default,
 * SetAccessibleRole() replaces it, and the factory builds a ControlAccessible only where it is
 * present. The interface stores no role of its own but reads the property on each query, and
 * role() in turn decides what state() and actionNames() report, so a later role change shows in
 * all of them.
 */
#include "widgets/qt/accessible_control.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>

#include "widgets/qt/qt_convert.h"

namespace veltrane::widgets {

namespace {

// The property is also the mark itself: that it is set at all, whatever its value, makes the
// factory take the widget.
constexpr const char* kRoleProperty = "veltraneAccessibleRole";

AccessibleRole RoleOf(const QWidget& widget) {
  return static_cast<AccessibleRole>(widget.property(kRoleProperty).toInt());
}

class ControlAccessible final : public QAccessibleWidget {
 public:
  explicit ControlAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

  QAccessible::Role role() const override {
    const QAbstractButton* button = Button();
    switch (RoleOf(*widget())) {
      case AccessibleRole::PushButton:
        return QAccessible::Button;
      // Qt's bridge knows no toggle button, and readers speak no change of a push button's
      // checked state; a check box's change they speak while it has the focus.
      case AccessibleRole::ToggleButton:
      case AccessibleRole::CheckBox:
        return QAccessible::CheckBox;
      case AccessibleRole::RadioButton:
        return QAccessible::RadioButton;
      case AccessibleRole::Hidden:
        // The hiding is done elsewhere: state() sets invisible and text() returns an empty name.
        return QAccessible::StaticText;
      case AccessibleRole::Default:
        break;
    }
    // A reader speaks a dialog's texts as it comes up; a frame's only when walked to.
    if (widget()->isWindow()) {
      return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
    // What is left here has the Default role and is no window: a button is judged by
    // isCheckable(), and the rest, such as labels, read as text.
    if (button == nullptr) return QAccessible::StaticText;
    return button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (RoleOf(*widget()) == AccessibleRole::Hidden) state.invisible = true;
    const QAbstractButton* button = Button();
    if (button == nullptr) return state;
    // Follows the reported role, not the Qt widget. A checked button marked PushButton reports
    // neither checkable nor checked; the same button marked ToggleButton reports both.
    const bool latches = role() != QAccessible::Button;
    state.checkable = latches;
    state.checked = latches && button->isChecked();
    state.pressed = button->isDown();
    return state;
  }

  // The name is the first that applies: none for Hidden, an accessible name set on the widget, the
  // button's or label's own text without its accelerator marks, and last Qt's default.
  QString text(QAccessible::Text which) const override {
    if (which != QAccessible::Name) return QAccessibleWidget::text(which);
    if (RoleOf(*widget()) == AccessibleRole::Hidden) return {};
    if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
    if (const QAbstractButton* button = Button()) return WithoutAcceleratorMarks(button->text());
    if (const auto* label = qobject_cast<const QLabel*>(widget())) {
      return WithoutAcceleratorMarks(label->text());
    }
    return QAccessibleWidget::text(which);
  }

  QStringList actionNames() const override {
    if (Button() == nullptr) return QAccessibleWidget::actionNames();
    // One action is offered, matching the checkable state above. doAction() accepts either name,
    // and both end in a click.
    return {state().checkable ? toggleAction() : pressAction()};
  }

  void doAction(const QString& action) override {
    QAbstractButton* button = Button();
    if (button == nullptr || !button->isEnabled()) return;
    // Queued: a click may open a modal dialog, and the reader's call must be answered first.
    if (action == pressAction() || action == toggleAction()) {
      QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QAbstractButton* Button() const { return qobject_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* ControlAccessibleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  // Null lets Qt turn to its other factories, so an unmarked widget keeps its usual interface.
  if (widget == nullptr || !widget->property(kRoleProperty).isValid()) return nullptr;
  return new ControlAccessible(widget);
}

}  // namespace

void MarkAccessibleControl(QWidget& widget) {
  // Marking again must not reset a role that was set after the first call.
  if (!widget.property(kRoleProperty).isValid()) {
    widget.setProperty(kRoleProperty, static_cast<int>(AccessibleRole::Default));
  }
}

void SetAccessibleRole(QWidget& widget, AccessibleRole role) {
  if (widget.property(kRoleProperty).isValid()) {
    widget.setProperty(kRoleProperty, static_cast<int>(role));
  }
}

void InstallAccessibleControlFactory() {
  // The static initialiser runs once however often this is called, so the factory is installed a
  // single time.
  static const bool installed = [] {
    QAccessible::installFactory(ControlAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace veltrane::widgets

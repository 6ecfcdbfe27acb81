#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "widgets/peer.h"

namespace veltrane::widgets {

class Component;
class Control;
class Form;
class QtApplication;

// A Qt peer; those of forms and controls own a widget.
class QtPeer : public Peer {
 public:
  virtual QWidget* Widget() const { return nullptr; }
};

// The peer of a form or control: the properties every control has are mirrored here, each
// kind adds its own in ApplyOwn.
class QtControlPeer : public QtPeer {
 public:
  QtControlPeer(QtApplication& app, Control& control);
  ~QtControlPeer() override;

  QWidget* Widget() const override { return widget_; }
  void Changed(Property what) final { Apply(what); }

 protected:
  // Takes the widget (owned from now on) and applies every property to it.
  void Init(QWidget* widget);
  virtual void Apply(Property what);
  virtual void ApplyOwn(Property) {}
  // Whether the Tab key stops here, and whether a click focuses (StopsTab, TakesFocus).
  Qt::FocusPolicy FocusPolicy() const;
  // The container's widget, where this control's widget goes.
  QWidget* ParentWidget() const;

  QtApplication& app_;
  Control& control_;
  QPointer<QWidget> widget_;
};

// Gives every focusable control of the form its place in the Tab chain (Form::TabChain).
void RebuildTabChain(Form& form);

std::unique_ptr<Peer> MakeFormPeer(QtApplication& app, Form& form);
std::unique_ptr<Peer> MakeStaticPeer(QtApplication& app, Control& control);
std::unique_ptr<Peer> MakeButtonPeer(QtApplication& app, Control& control);
std::unique_ptr<Peer> MakeEditPeer(QtApplication& app, Control& control);
std::unique_ptr<Peer> MakeTimerPeer(QtApplication& app, Component& timer);
std::unique_ptr<Peer> MakeTrayIconPeer(QtApplication& app, Component& trayIcon);

}  // namespace veltrane::widgets

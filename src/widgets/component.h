#pragma once

#include <memory>
#include <string>

#include "widgets/peer.h"

namespace veltrane::widgets {

class Application;
class Form;

// Anything a form owns, visual or not: a name, the form it belongs to, and the backend's peer
// that mirrors it. Components are neither copied nor moved: peers and children point at them.
class Component {
 public:
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  const std::string& Name() const { return name_; }
  ComponentKind Kind() const { return kind_; }
  // The form this component belongs to (a form belongs to itself).
  Form& OwnerForm() const { return *form_; }
  Application& App() const { return *app_; }
  // The backend's mirror, for backends and tests.
  Peer* GetPeer() const { return peer_.get(); }

 protected:
  Component(Application& app, Form* form, std::string name, ComponentKind kind);
  // Asks the backend for the peer; each concrete class calls it once it is fully built.
  void AttachPeer();
  // Tells the peer; setters call it only after a real change.
  void Changed(Property what) {
    if (peer_ && !(fromUser_ && userProperty_ == what)) peer_->Changed(what);
  }
  // Applies a change that the user made in the real control: the peer shows it already, so
  // that property is not sent back to it (an edit would lose its caret, or report the change
  // again). Changes of other properties, or of other components, still reach their peers.
  template <typename Change>
  void FromUser(Property what, Change&& change) {
    const bool outer = !fromUser_;
    fromUser_ = true;
    userProperty_ = what;
    change();
    if (outer) fromUser_ = false;
  }

 private:
  Application* app_;
  Form* form_;
  std::string name_;
  ComponentKind kind_;
  std::unique_ptr<Peer> peer_;
  bool fromUser_ = false;
  Property userProperty_ = Property::Place;
};

}  // namespace veltrane::widgets

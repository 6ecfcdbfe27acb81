/*
 * Stores a component's identity without a peer; AttachPeer later hands the component itself to the
 * application and keeps the peer returned.
 */
#include "widgets/component.h"

#include "widgets/application.h"

namespace veltrane::widgets {

Component::Component(Application& app, Form* form, std::string name, ComponentKind kind)
    : app_(&app), form_(form), name_(std::move(name)), kind_(kind) {}

Component::~Component() = default;

void Component::AttachPeer() {
  peer_ = app_->CreatePeer(*this);
}

}  // namespace veltrane::widgets

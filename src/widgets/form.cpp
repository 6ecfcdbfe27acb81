#include "widgets/form.h"

#include "widgets/application.h"

namespace veltrane::widgets {

Form::Form(Application& app, std::string name)
    : Container(app, *this, std::move(name), ComponentKind::Form) {
  SetVisible(false);
  AttachPeer();
}

Form::~Form() = default;

void Form::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed(Property::Caption);
}

void Form::SetClientSize(int width, int height) {
  SetPlace({GetPlace().left, GetPlace().top, width, height});
}

void Form::SetBorderStyle(BorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  Changed(Property::BorderStyle);
}

void Form::SetIcon(const Bitmap& icon) {
  if (icon_ == icon) return;
  icon_ = icon;
  Changed(Property::Icon);
}

void Form::SetActiveControl(Control* control) {
  if (activeControl_ == control) return;
  activeControl_ = control;
  Changed(Property::ActiveControl);
}

bool Form::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  return canClose;
}

bool Form::Close() {
  if (!CloseQuery()) return false;
  App().FormClosed(*this);
  return true;
}

void Form::FirstActivation() {
  if (activated_) return;
  activated_ = true;
  if (OnActivate) OnActivate();
}

}  // namespace veltrane::widgets

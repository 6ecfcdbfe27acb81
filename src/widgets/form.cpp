/*
 * Runs a top-level window: its keyboard routes, its closing and its first activation. Accelerators
 * and dialog keys work in two steps, a const search for the target and then a click on it, and the
 * search passes over controls that are hidden or disabled, themselves or through a container.
 * Close asks CloseQuery first and leaves the closing itself to the application. The Tab chain is
 * built afresh from the container tree on each call.
 */
#include "widgets/form.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include "widgets/application.h"
#include "widgets/check_box.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"

namespace veltrane::widgets {

char AcceleratorOf(const std::string& caption) {
  // Stopping one short keeps caption[i + 1] in range, so an empty caption or a lone "&" at the end
  // gives '\0'.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') {
      // The cast matters for UTF-8 bytes above 0x7F, since tolower is undefined for negative
      // values.
      return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
    }
    // Skips the second "&" of a pair, so it cannot start a mark: "A&&B&c" gives 'c', not 'b'.
    ++i;
  }
  return '\0';
}

bool TakesFocus(ComponentKind kind) {
  switch (kind) {
    case ComponentKind::Edit:
    case ComponentKind::SpinEdit:
    case ComponentKind::CheckBox:
    case ComponentKind::RadioButton:
    case ComponentKind::SpeedButton:
      return true;
    default:
      return false;
  }
}

bool StopsTab(const Control& control) {
  if (!TakesFocus(control.Kind()) || !control.TabStop()) return false;
  if (control.Kind() == ComponentKind::RadioButton) {
    return static_cast<const RadioButton&>(control).HoldsGroupTabStop();
  }
  return true;
}

namespace {

// The caption a control shows beside its accelerator, "" for kinds that have none.
const std::string& AcceleratedCaption(const Control& control) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string none;
  switch (control.Kind()) {
    case ComponentKind::SpeedButton:
      return static_cast<const SpeedButton&>(control).Caption();
    case ComponentKind::CheckBox:
      return static_cast<const CheckBox&>(control).Caption();
    case ComponentKind::RadioButton:
      return static_cast<const RadioButton&>(control).Caption();
    default:
      return none;
  }
}

bool ShowingAndEnabled(const Control& control) {
  for (const Control* c = &control; c != nullptr; c = c->Parent()) {
    if (!c->Visible()) return false;
  }
  return control.EnabledInTree();
}

void CollectTabChain(const Container& container, std::vector<Control*>& chain) {
  std::vector<Control*> children = container.Children();
  // Sorts a copy, so the container keeps its creation order; the stable sort lets that order
  // settle equal tab orders.
  std::stable_sort(children.begin(), children.end(), [](const Control* a, const Control* b) {
    return a->TabOrder() < b->TabOrder();
  });
  for (Control* child : children) {
    // Neither TabStop nor visibility is checked here, so the chain also holds controls that Tab
    // does not stop at; StopsTab answers the first question.
    if (TakesFocus(child->Kind())) chain.push_back(child);
    if (const auto* inner = dynamic_cast<const Container*>(child)) CollectTabChain(*inner, chain);
  }
}

}  // namespace

Form::Form(Application& app, std::string name)
    : Container(app, *this, std::move(name), ComponentKind::Form) {
  // Done before the peer is attached, so the form is already marked hidden when the backend first
  // sees it.
  SetVisible(false);
  AttachPeer();
}

Form::~Form() = default;

void Form::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed(Property::Caption);
}

void Form::Announce(std::string text) {
  announcement_ = std::move(text);
  Changed(Property::Announcement);
}

void Form::SetClientSize(int width, int height) {
  // Goes through SetPlace, so an unchanged size is not reported.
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
  // Without a handler, or with one that leaves canClose alone, the form may close.
  if (OnCloseQuery) OnCloseQuery(canClose);
  return canClose;
}

bool Form::Close() {
  if (!CloseQuery()) return false;
  App().FormClosed(*this);
  return true;
}

Control* Form::AcceleratorTarget(char letter) const {
  const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  // AcceleratorOf gives '\0' for a caption without a mark, so a search for '\0' would match such
  // controls.
  if (wanted == '\0') return nullptr;
  std::deque<Control*> pending(Children().begin(), Children().end());
  while (!pending.empty()) {
    Control* control = pending.front();
    pending.pop_front();
    if (auto* container = dynamic_cast<Container*>(control)) {
      // Appending at the back makes the search breadth-first: a button directly on the form wins
      // over one with the same letter inside a panel.
      pending.insert(pending.end(), container->Children().begin(), container->Children().end());
    }
    // A hidden or disabled match does not end the search; a later control with the same letter can
    // still be found.
    if (AcceleratorOf(AcceleratedCaption(*control)) == wanted && ShowingAndEnabled(*control)) {
      return control;
    }
  }
  return nullptr;
}

bool Form::PressAccelerator(char letter) {
  Control* target = AcceleratorTarget(letter);
  if (target == nullptr) return false;
  // Covers the kinds that AcceleratedCaption gives a caption for; a new kind has to be added in
  // both places.
  switch (target->Kind()) {
    case ComponentKind::SpeedButton:
      static_cast<SpeedButton*>(target)->Click();
      break;
    case ComponentKind::CheckBox:
      static_cast<CheckBox*>(target)->userClick();
      break;
    case ComponentKind::RadioButton:
      static_cast<RadioButton*>(target)->userClick();
      break;
    default:
      break;
  }
  return true;
}

SpeedButton* Form::DialogKeyTarget(DialogKey key) const {
  SpeedButton* button = nullptr;
  switch (key) {
    case DialogKey::Enter:
      button = defaultButton_;
      break;
    case DialogKey::Escape:
      button = cancelButton_;
      break;
    case DialogKey::Help:
      button = helpButton_;
      break;
  }
  // An assigned button that is hidden or disabled counts as none, so PressDialogKey returns false
  // and the key is left to the caller.
  return button != nullptr && ShowingAndEnabled(*button) ? button : nullptr;
}

bool Form::PressDialogKey(DialogKey key) {
  SpeedButton* button = DialogKeyTarget(key);
  if (button == nullptr) return false;
  button->Click();
  return true;
}

std::vector<Control*> Form::TabChain() const {
  std::vector<Control*> chain;
  CollectTabChain(*this, chain);
  return chain;
}

void Form::FirstActivation() {
  if (activated_) return;
  // Set before the handler runs, so a call that comes back here from inside it does not run it
  // twice. It is set even without a handler, so one assigned later is not run.
  activated_ = true;
  if (OnActivate) OnActivate();
}

}  // namespace veltrane::widgets

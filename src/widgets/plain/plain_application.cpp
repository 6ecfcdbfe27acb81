#include "widgets/plain/plain_application.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "widgets/check_box.h"
#include "widgets/edit.h"
#include "widgets/form.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"
#include "widgets/spin_edit.h"
#include "widgets/timer.h"
#include "widgets/tray_icon.h"

namespace veltrane::widgets {

namespace {

const char* PropertyName(Property what) {
  switch (what) {
    case Property::Place:
      return "Place";
    case Property::Enabled:
      return "Enabled";
    case Property::Visible:
      return "Visible";
    case Property::Hint:
      return "Hint";
    case Property::Font:
      return "Font";
    case Property::Color:
      return "Color";
    case Property::TabStop:
      return "TabStop";
    case Property::TabOrder:
      return "TabOrder";
    case Property::Caption:
      return "Caption";
    case Property::Text:
      return "Text";
    case Property::Checked:
      return "Checked";
    case Property::Down:
      return "Down";
    case Property::Value:
      return "Value";
    case Property::Range:
      return "Range";
    case Property::MaxLength:
      return "MaxLength";
    case Property::PasswordChar:
      return "PasswordChar";
    case Property::AutoSelect:
      return "AutoSelect";
    case Property::Glyph:
      return "Glyph";
    case Property::Layout:
      return "Layout";
    case Property::Alignment:
      return "Alignment";
    case Property::Picture:
      return "Picture";
    case Property::Bevel:
      return "Bevel";
    case Property::BorderStyle:
      return "BorderStyle";
    case Property::Icon:
      return "Icon";
    case Property::ActiveControl:
      return "ActiveControl";
    case Property::Interval:
      return "Interval";
    case Property::Active:
      return "Active";
  }
  return "?";
}

// Records each change; timers and forms also tell the application what it must run.
class PlainPeer final : public Peer {
 public:
  PlainPeer(PlainApplication& app, Component& component) : app_(app), component_(component) {
    if (component_.Kind() == ComponentKind::Timer) app_.schedule(AsTimer());
  }
  ~PlainPeer() override {
    if (component_.Kind() == ComponentKind::Timer) app_.unschedule(AsTimer());
  }

  void Changed(Property what) override {
    app_.record(component_, what);
    if (component_.Kind() == ComponentKind::Timer) {
      app_.schedule(AsTimer());
    } else if (component_.Kind() == ComponentKind::Form && what == Property::Visible) {
      auto& form = static_cast<Form&>(component_);
      if (form.Visible()) {
        app_.formShown(form);
      } else {
        app_.formHidden(form);
      }
    }
  }

 private:
  Timer& AsTimer() { return static_cast<Timer&>(component_); }

  PlainApplication& app_;
  Component& component_;
};

// The caption's accelerator letter, lower case ('\0' when there is none).
char AcceleratorOf(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
    }
    ++i;
  }
  return '\0';
}

}  // namespace

PlainApplication::PlainApplication()
    : fileExists([](const std::string& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
      }) {}

PlainApplication::~PlainApplication() = default;

std::vector<std::string> PlainApplication::effectsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& effect : effects) {
    if (effect.starts_with(prefix)) found.push_back(effect);
  }
  return found;
}

std::vector<std::string> PlainApplication::errorBoxes() const {
  std::vector<std::string> texts;
  for (const ShownBox& box : messageBoxes) {
    if (box.icon == MessageIcon::Error) texts.push_back(box.text);
  }
  return texts;
}

void PlainApplication::post(std::function<void()> work) {
  posted_.push_back(std::move(work));
}

void PlainApplication::record(const Component& component, Property what) {
  peerCalls.push_back(component.Name() + "." + PropertyName(what));
}

void PlainApplication::schedule(Timer& timer) {
  auto [entry, made] = timers_.try_emplace(&timer);
  if (made) entry->second.order = timerOrder_++;
  entry->second.running = timer.Enabled() && timer.Interval() > 0;
  entry->second.due = now_ + timer.Interval();
}

void PlainApplication::unschedule(Timer& timer) {
  timers_.erase(&timer);
}

void PlainApplication::formShown(Form& form) {
  lastActive_ = &form;
  if (!form.Activated()) {
    post([this, &form] {
      if (form.Activated()) return;
      effects.push_back("Activate(" + form.Name() + ")");
      form.FirstActivation();
    });
  }
}

void PlainApplication::formHidden(Form& form) {
  if (lastActive_ == &form) lastActive_ = MainForm();
  if (foreground_ == &form) foreground_ = nullptr;
}

void PlainApplication::runUntilIdle() {
  while (!posted_.empty()) {
    std::function<void()> work = std::move(posted_.front());
    posted_.pop_front();
    Dispatch(work);
  }
}

void PlainApplication::turn() {
  runUntilIdle();
  if (Terminated()) loopEnded_ = true;
}

void PlainApplication::advance(std::uint64_t milliseconds) {
  const std::uint64_t target = now_ + milliseconds;
  while (true) {
    turn();
    if (loopEnded_) break;
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (!it->second.running || it->second.due > target) continue;
      if (next == timers_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.order < next->second.order)) {
        next = it;
      }
    }
    if (next == timers_.end()) break;
    Timer* timer = next->first;
    now_ = next->second.due;
    next->second.due += timer->Interval();
    Dispatch([timer] { timer->Tick(); });
  }
  now_ = target;
}

bool PlainApplication::onScreen(const Form& form) const {
  return form.Visible() && !minimized_;
}

Form* PlainApplication::activeForm() const {
  return modal_.empty() ? MainForm() : modal_.back();
}

bool PlainApplication::takesInput(const Control& control) const {
  Form& form = control.OwnerForm();
  if (!onScreen(form) || !control.Visible() || !control.EnabledInTree()) return false;
  return modal_.empty() || modal_.back() == &form;
}

bool PlainApplication::deliver(const Control& control, const std::function<void()>& action) {
  if (loopEnded_ || !takesInput(control)) return false;
  Dispatch(action);
  turn();
  return true;
}

bool PlainApplication::click(SpeedButton& button) {
  return deliver(button, [&button] { button.userClick(); });
}

bool PlainApplication::click(CheckBox& box) {
  return deliver(box, [&box] { box.userClick(); });
}

bool PlainApplication::click(RadioButton& button) {
  return deliver(button, [&button] { button.userClick(); });
}

bool PlainApplication::type(Edit& edit, const std::string& text) {
  return deliver(edit, [&edit, &text] { edit.userType(text); });
}

bool PlainApplication::typeChar(SpinEdit& spin, char c) {
  return deliver(spin, [this, &spin, c] {
    if (!spin.userTypeChar(c)) Beep();
  });
}

bool PlainApplication::stepUp(SpinEdit& spin) {
  return deliver(spin, [&spin] { spin.userStepUp(); });
}

bool PlainApplication::stepDown(SpinEdit& spin) {
  return deliver(spin, [&spin] { spin.userStepDown(); });
}

bool PlainApplication::pressAccelerator(Form& form, char letter) {
  const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  std::vector<Control*> pending(form.Children().begin(), form.Children().end());
  while (!pending.empty()) {
    Control* control = pending.front();
    pending.erase(pending.begin());
    if (auto* container = dynamic_cast<Container*>(control)) {
      pending.insert(pending.end(), container->Children().begin(), container->Children().end());
    }
    if (!takesInput(*control)) continue;
    if (auto* button = dynamic_cast<SpeedButton*>(control)) {
      // The accelerator clicks like the program does: the latch stays as it is.
      if (AcceleratorOf(button->Caption()) == wanted) {
        return deliver(*button, [button] { button->Click(); });
      }
    } else if (auto* box = dynamic_cast<CheckBox*>(control)) {
      if (AcceleratorOf(box->Caption()) == wanted) return click(*box);
    } else if (auto* radio = dynamic_cast<RadioButton*>(control)) {
      if (AcceleratorOf(radio->Caption()) == wanted) return click(*radio);
    }
  }
  return false;
}

bool PlainApplication::closeForm(Form& form) {
  if (loopEnded_ || !onScreen(form) || (!modal_.empty() && modal_.back() != &form)) return false;
  Dispatch([&form] { form.Close(); });
  turn();
  return true;
}

bool PlainApplication::clickTray(TrayIcon& icon) {
  if (loopEnded_ || !icon.Active()) return false;
  Dispatch([&icon] { icon.userClick(); });
  turn();
  return true;
}

bool PlainApplication::queryEndSession() {
  bool allowed = true;
  if (MainForm() != nullptr) Dispatch([this, &allowed] { allowed = MainForm()->CloseQuery(); });
  turn();
  return allowed;
}

void PlainApplication::endSession() {
  Terminate();
  turn();
}

void PlainApplication::terminationSignal() {
  if (MainForm() != nullptr) {
    Dispatch([this] { MainForm()->Close(); });
  } else {
    Terminate();
  }
  turn();
}

void PlainApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  effects.push_back("Minimize");
}

void PlainApplication::HideTaskbarEntry() {
  if (taskbarHidden_) return;
  taskbarHidden_ = true;
  effects.push_back("HideTaskbarEntry");
}

void PlainApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  taskbarHidden_ = false;
  effects.push_back("Restore");
}

void PlainApplication::BringToFront() {
  Form* form = lastActive_ != nullptr ? lastActive_ : MainForm();
  if (form == nullptr || !onScreen(*form) || !form->Enabled()) {
    effects.push_back("BringToFront");
    return;
  }
  foreground_ = form;
  effects.push_back("BringToFront(" + form->Name() + ")");
}

void PlainApplication::SetForegroundWindow(Form& form) {
  if (onScreen(form)) foreground_ = &form;
  effects.push_back("SetForegroundWindow(" + form.Name() + ")");
}

void PlainApplication::UpdateWindow(Form& form) {
  effects.push_back("UpdateWindow(" + form.Name() + ")");
}

void PlainApplication::Run(Form& mainForm) {
  SetMainForm(mainForm);
  effects.push_back("Run(" + mainForm.Name() + ")");
  mainForm.Show();
  foreground_ = &mainForm;
  turn();
}

void PlainApplication::ShowModal(Form& form) {
  if (Terminated()) return;
  effects.push_back("ShowModal(" + form.Name() + ")");
  form.SetModal(true);
  modal_.push_back(&form);
  form.Show();
  foreground_ = &form;
  turn();
  if (onModal && form.IsModal()) onModal(form);
}

void PlainApplication::EndModal(Form& form) {
  effects.push_back("EndModal(" + form.Name() + ")");
  form.SetModal(false);
  std::erase(modal_, &form);
  lastActive_ = activeForm();
  if (foreground_ == &form) foreground_ = lastActive_;
}

void PlainApplication::TerminateRequested() {
  effects.push_back("Terminate");
  while (!modal_.empty()) {
    Form* form = modal_.back();
    EndModal(*form);
    form->Hide();
  }
}

void PlainApplication::ShowHelp(Form&, const std::string& path) {
  effects.push_back("ShowHelp(" + path + ")");
  if (!fileExists(path)) {
    MessageBox("Cannot find the help file " + path + ".", Title(), MessageIcon::Warning);
    return;
  }
  helpShown.push_back(path);
}

void PlainApplication::Beep() {
  ++beeps;
  effects.push_back("Beep");
}

void PlainApplication::MessageBox(const std::string& text, const std::string& caption,
                                  MessageIcon icon) {
  messageBoxes.push_back({text, caption, icon});
  effects.push_back("MessageBox(" + text + ")");
}

std::unique_ptr<Peer> PlainApplication::CreatePeer(Component& component) {
  return std::make_unique<PlainPeer>(*this, component);
}

}  // namespace veltrane::widgets

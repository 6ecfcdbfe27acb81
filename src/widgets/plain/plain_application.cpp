#include "widgets/plain/plain_application.h"

#include <algorithm>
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
    case Property::Accessible:
      return "Accessible";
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

}  // namespace

// Notices on plain data: what was shown and closed, and the shown one for simulated choices.
class PlainApplication::RecordingNotices final : public NoticeChannel {
 public:
  explicit RecordingNotices(PlainApplication& app) : app_(app) {}
  void Show(const Notice& notice) override {
    app_.notices.push_back(notice.title + ": " + notice.text +
                           (notice.abortAction ? " [Abort]" : ""));
    shown_ = true;
    abortOffered_ = notice.abortAction;
  }
  void Close() override {
    ++app_.noticesClosed;
    shown_ = false;
  }
  bool chooseAbort() {
    if (!shown_ || !abortOffered_ || !OnAbort) return false;
    shown_ = false;
    OnAbort();
    return true;
  }
  bool click() {
    if (!shown_ || !OnClick) return false;
    OnClick();
    return true;
  }

 private:
  PlainApplication& app_;
  bool shown_ = false;
  bool abortOffered_ = false;
};

PlainApplication::PlainApplication()
    : fileExists([](const std::string& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
      }),
      recordingNotices_(std::make_unique<RecordingNotices>(*this)) {
  SetNoticeChannel(recordingNotices_.get());
}

PlainApplication::~PlainApplication() = default;

bool PlainApplication::chooseNoticeAbort() {
  return recordingNotices_->chooseAbort();
}

bool PlainApplication::clickNotice() {
  return recordingNotices_->click();
}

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
  FormShown(form);
  if (!form.Activated()) {
    post([this, &form] {
      if (form.Activated()) return;
      effects.push_back("Activate(" + form.Name() + ")");
      form.FirstActivation();
    });
  }
}

void PlainApplication::formHidden(Form& form) {
  FormHidden(form);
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
    timer->Tick();
  }
  // A nested loop (a modal dialog's, standing in a tick) may have moved the clock further.
  now_ = std::max(now_, target);
}

bool PlainApplication::formTakesInput(const Form& form) const {
  const Form* active = ActiveForm();
  return OnScreen(form) && (active == &form || active == nullptr || !active->IsModal());
}

bool PlainApplication::takesInput(const Control& control) const {
  return formTakesInput(control.OwnerForm()) && control.Visible() && control.EnabledInTree();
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
  if (loopEnded_ || !formTakesInput(form) || form.AcceleratorTarget(letter) == nullptr) {
    return false;
  }
  Dispatch([&form, letter] { form.PressAccelerator(letter); });
  turn();
  return true;
}

bool PlainApplication::closeForm(Form& form) {
  if (loopEnded_ || !formTakesInput(form)) return false;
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

bool PlainApplication::clickTaskbarEntry() {
  if (loopEnded_ || !IsMinimized() || TaskbarEntryHidden()) return false;
  RestoredFromOutside();
  turn();
  return true;
}

bool PlainApplication::queryEndSession() {
  const bool allowed = QueryEndSession();
  turn();
  return allowed;
}

void PlainApplication::endSession() {
  EndSession();
  turn();
}

void PlainApplication::terminationSignal() {
  CloseFromOutside();
  turn();
}

void PlainApplication::MinimizeWindows() {
  foreground_ = nullptr;
  effects.push_back("Minimize");
}

void PlainApplication::HideWindows() {
  effects.push_back("HideTaskbarEntry");
}

void PlainApplication::RestoreWindows(Form* active) {
  effects.push_back("Restore");
  if (active != nullptr && OnScreen(*active)) foreground_ = active;
}

void PlainApplication::ActivateWindow(Form& form) {
  foreground_ = &form;
  effects.push_back("Foreground(" + form.Name() + ")");
}

void PlainApplication::UpdateWindow(Form& form) {
  effects.push_back("UpdateWindow(" + form.Name() + ")");
}

bool PlainApplication::RunLoop() {
  effects.push_back("Run(" + MainForm()->Name() + ")");
  foreground_ = MainForm();
  turn();
  return false;
}

void PlainApplication::StopLoop() {
  effects.push_back("Terminate");
}

void PlainApplication::ModalStarting(Form& form) {
  effects.push_back("ShowModal(" + form.Name() + ")");
}

bool PlainApplication::RunModalLoop(Form& form) {
  foreground_ = &form;
  turn();
  if (onModal && form.IsModal()) onModal(form);
  return !form.IsModal();
}

void PlainApplication::ModalEnded(Form& form) {
  effects.push_back("EndModal(" + form.Name() + ")");
  if (foreground_ == &form) foreground_ = ActiveForm();
}

bool PlainApplication::HelpFileExists(const std::string& path) const {
  return fileExists(path);
}

void PlainApplication::ShowHelpFile(Form&, const std::string& path) {
  effects.push_back("ShowHelp(" + path + ")");
  helpShown.push_back(path);
}

void PlainApplication::Beep() {
  ++beeps;
  effects.push_back("Beep");
}

void PlainApplication::ShowMessage(const std::string& text, const std::string& caption,
                                   MessageIcon icon) {
  messageBoxes.push_back({text, caption, icon});
  effects.push_back("MessageBox(" + text + ")");
  if (!onMessageBox) return;
  const ShownBox box = messageBoxes.back();
  onMessageBox(box);
}

std::unique_ptr<Peer> PlainApplication::CreatePeer(Component& component) {
  return std::make_unique<PlainPeer>(*this, component);
}

}  // namespace veltrane::widgets

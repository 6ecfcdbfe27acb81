/*
 * Keeps the state of the run that does not depend on a toolkit and calls virtual steps for the
 * work on real windows. State is generally changed before the matching step, so calls that come
 * back in during it see the new state. Run shows the main form, opens the waiting messages and
 * enters the loop; Terminate ends it and unwinds the modal stack. Forms and backends report what
 * happened to windows, which keeps lastActive_ pointing at the form that should get the focus.
 * Handlers run through Dispatch or DispatchUnattended, which turn escaped errors into message
 * boxes.
 */
#include "widgets/application.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "widgets/form.h"

namespace veltrane::widgets {

std::string ErrorBoxText(const std::string& message) {
  // The cast makes bytes above 0x7F, as in UTF-8 text, count as greater than "." even where char
  // is signed. "Disk full" gets a full stop; "Disk full!" stays as it is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

Application::~Application() = default;

void Application::SetTitle(std::string title) {
  if (title_ == title) return;
  title_ = std::move(title);
  TitleChanged();
}

void Application::SetShowHint(bool show) {
  if (showHint_ == show) return;
  showHint_ = show;
  ShowHintChanged();
}

void Application::Minimize() {
  if (minimized_) return;
  // Set before the backend's step, so OnScreen already answers false during it and a nested
  // Minimize returns at once.
  minimized_ = true;
  MinimizeWindows();
}

void Application::HideTaskbarEntry() {
  if (!minimized_ || taskbarHidden_ || !NotificationAreaAvailable()) return;
  // Set only while minimised and cleared together with minimized_ in Restore, so a hidden taskbar
  // entry always implies a minimised application.
  taskbarHidden_ = true;
  HideWindows();
}

void Application::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  taskbarHidden_ = false;
  // Without a last active form the main form takes the focus; before Run that may be null too,
  // which RestoreWindows has to accept.
  RestoreWindows(lastActive_ != nullptr ? lastActive_ : mainForm_);
}

void Application::RestoredFromOutside() {
  // The window manager brought one window back; the others follow, as they left together.
  Restore();
  // Called even when Restore found nothing to do, unlike in RestoreIfNotificationAreaGone, which
  // returns early unless the entry was hidden.
  if (OnRestoredFromOutside) OnRestoredFromOutside();
}

bool Application::RestoreIfNotificationAreaGone() {
  if (!taskbarHidden_ || NotificationAreaAvailable()) return false;
  Restore();
  if (OnRestoredFromOutside) OnRestoredFromOutside();
  return true;
}

void Application::BringToFront() {
  Form* form = lastActive_ != nullptr ? lastActive_ : mainForm_;
  if (form != nullptr && OnScreen(*form) && form->Enabled()) ActivateWindow(*form);
}

void Application::SetForegroundWindow(Form& form) {
  if (OnScreen(form)) ActivateWindow(form);
}

bool Application::OnScreen(const Form& form) const {
  return form.Visible() && !minimized_;
}

Form* Application::ActiveForm() const {
  return modal_.empty() ? mainForm_ : modal_.back();
}

void Application::Terminate() {
  // Set first, so that ShowModal, ShowNotice and ShowModelessMessage refuse anything new while the
  // rest is being closed.
  terminated_ = true;
  if (!noticeLasting_) CloseNotice();
  pendingMessages_.clear();
  if (!openMessages_.empty()) {
    // Emptied before the backend closes the boxes, so a ModelessMessageClosed arriving meanwhile
    // finds no entry and does nothing.
    openMessages_.clear();
    CloseModelessMessages();
  }
  StopLoop();
  // Innermost form first. EndModal takes the form off the stack, which is what lets this loop
  // finish; the top is read afresh each time.
  while (!modal_.empty()) {
    Form* form = modal_.back();
    EndModal(*form);
    form->Hide();
  }
}

void Application::Run(Form& mainForm) {
  // Set before the form shows: from here on ShowModelessMessage opens its boxes directly instead
  // of queueing them.
  SetMainForm(mainForm);
  mainForm.Show();
  // Shown after the main form, so that they come up in front of it.
  for (const PendingMessage& message : std::exchange(pendingMessages_, {}))
    if (!terminated_) OpenModelessMessage(message.text, message.caption, message.icon);
  // False means the backend did not wait for the end, so the run is still going on and must not be
  // terminated here.
  if (!RunLoop()) return;
  // The loop may also end without Terminate (the session manager quits the application).
  if (!terminated_) Terminate();
}

void Application::ShowModal(Form& form) {
  // A form already on the stack would otherwise be entered twice, while EndModal erases all its
  // entries at once.
  if (terminated_ || form.IsModal()) return;
  form.SetModal(true);
  modal_.push_back(&form);
  ModalStarting(form);
  form.Show();
  // Showing the form may already have closed it; then no nested loop starts. When RunModalLoop
  // returns false, the form stays shown and modal, and a later FormClosed or Terminate ends it.
  if (form.IsModal() && !RunModalLoop(form)) return;
  // Does nothing if FormClosed or Terminate has already taken the form off the stack.
  EndModal(form);
  form.Hide();
}

void Application::EndModal(Form& form) {
  if (std::find(modal_.begin(), modal_.end(), &form) == modal_.end()) return;
  form.SetModal(false);
  std::erase(modal_, &form);
  // Read after the erase, so it names the next form down: with A and then B open, closing B gives
  // the focus to A, and closing A gives it to the main form.
  lastActive_ = ActiveForm();
  ModalEnded(form);
}

// A modal form only leaves its nested loop, the main form ends the run, and other forms are just
// hidden. The modal test comes first, so a main form shown modally does not end the run.
void Application::FormClosed(Form& form) {
  if (form.IsModal()) {
    EndModal(form);
  } else if (&form == mainForm_) {
    Terminate();
  }
  form.Hide();
}

void Application::FormShown(Form& form) {
  lastActive_ = &form;
}

void Application::FormActivated(Form& form) {
  lastActive_ = &form;
}

void Application::FormHidden(Form& form) {
  if (lastActive_ != &form) return;
  Form* next = ActiveForm();
  // ActiveForm may still name the form being hidden, for instance a modal one not yet ended; the
  // main form then takes over. If the main form itself is hidden with no modal form open,
  // lastActive_ stays on it.
  lastActive_ = next != &form ? next : mainForm_;
}

bool Application::QueryEndSession() {
  bool allowed = true;
  // If an error escapes CloseQuery, Dispatch shows it and allowed keeps its initial true, so the
  // session may end.
  if (mainForm_ != nullptr) Dispatch([this, &allowed] { allowed = mainForm_->CloseQuery(); });
  return allowed;
}

void Application::EndSession() {
  Terminate();
}

void Application::CloseFromOutside() {
  if (mainForm_ == nullptr) {
    Terminate();
    return;
  }
  Dispatch([this] { mainForm_->Close(); });
}

void Application::ShowHelp(Form& owner, const std::string& path) {
  if (!HelpFileExists(path)) {
    ShowMessage("Cannot find the help file " + path + ".", title_, MessageIcon::Warning);
    return;
  }
  ShowHelpFile(owner, path);
}

void Application::SetNoticeChannel(NoticeChannel* channel) {
  notices_ = channel;
  if (notices_ != nullptr) {
    // Both handlers capture this, so the channel must not call them once the application is gone.
    notices_->OnAbort = [this] {
      // Cleared before the handler runs, so a CloseNotice from there does nothing and a notice
      // shown from there is recorded as shown.
      noticeShown_ = false;
      if (OnNoticeAbort) Dispatch(OnNoticeAbort);
    };
    notices_->OnClick = [this] {
      if (OnNoticeClick) Dispatch(OnNoticeClick);
    };
  }
  NoticeChannelChanged(notices_);
}

void Application::ShowNotice(const Notice& notice) {
  // Once the end is asked for, nobody is left to close the notice or to answer its Abort
  // (a second instance runs its first activation, Now included, before its loop ends).
  if (notices_ == nullptr || terminated_) return;
  notices_->Show(notice);
  noticeShown_ = true;
  // Remembered for Terminate, which leaves a lasting notice up; an explicit CloseNotice still
  // takes it away.
  noticeLasting_ = notice.lasting;
}

void Application::CloseNotice() {
  if (notices_ == nullptr || !noticeShown_) return;
  noticeShown_ = false;
  notices_->Close();
}

void Application::ShowModelessMessage(const std::string& text, const std::string& caption,
                                      MessageIcon icon) {
  // Only the text is compared: the same text with another caption or icon counts as already open.
  if (terminated_ ||
      std::find(openMessages_.begin(), openMessages_.end(), text) != openMessages_.end())
    return;
  // Entered even when the box has to wait for the main form, so repeats before Run are dropped as
  // well.
  openMessages_.push_back(text);
  if (mainForm_ == nullptr) {
    pendingMessages_.push_back({text, caption, icon});
  } else {
    OpenModelessMessage(text, caption, icon);
  }
}

// Once its entry is gone, the same text can open a box again.
void Application::ModelessMessageClosed(const std::string& text) {
  if (auto open = std::find(openMessages_.begin(), openMessages_.end(), text);
      open != openMessages_.end())
    openMessages_.erase(open);
}

void Application::ShowException(const std::string& message) {
  ShowMessage(ErrorBoxText(message), title_, MessageIcon::Error);
}

namespace {

// Runs handler; the text of an error that escapes it, nothing when none does.
std::optional<std::string> EscapedError(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    // Copied, because what() points into the exception, which may be gone after the catch.
    return std::string(error.what());
  } catch (...) {
    return std::string("Unknown error");
  }
  return std::nullopt;
}

}  // namespace

void Application::Dispatch(const std::function<void()>& handler) {
  if (const auto error = EscapedError(handler)) ShowException(*error);
}

void Application::DispatchUnattended(const std::function<void()>& handler) {
  // An error that repeats at every tick gives the same text, so ShowModelessMessage keeps it to
  // one open box.
  if (const auto error = EscapedError(handler))
    ShowModelessMessage(ErrorBoxText(*error), title_, MessageIcon::Error);
}

}  // namespace veltrane::widgets

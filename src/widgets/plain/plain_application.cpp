/*
 * Stands in for a real desktop: what the application would do on screen is appended to public
 * lists that a test reads afterwards. CreatePeer gives a component a PlainPeer, which reports its
 * changes back here. From there they go into the peer call log, into the timer table for timers,
 * and to the show and hide handling for forms. Message boxes, help and beeps take a separate path,
 * straight into the effects list, so the order among them is kept.
 */
#include "widgets/plain/plain_application.h"

#include <algorithm>
#include <filesystem>

#include "widgets/check_box.h"
#include "widgets/edit.h"
#include "widgets/form.h"
#include "widgets/plain/plain_notices.h"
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
    case Property::Announcement:
      return "Announcement";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new property lacks a name.
  return "?";
}

// Records each change; timers and forms also tell the application what it must run.
class PlainPeer final : public Peer {
 public:
  PlainPeer(PlainApplication& app, Component& component) : app_(app), component_(component) {
    // A timer enters the table as soon as its peer exists, so one that is already enabled with an
    // interval runs without any further change.
    if (component_.Kind() == ComponentKind::Timer) app_.schedule(AsTimer());
  }
  ~PlainPeer() override {
    // The table is keyed by the timer's address, so the entry must go before that address becomes
    // invalid. The component must still be alive here, since its kind is asked.
    if (component_.Kind() == ComponentKind::Timer) app_.unschedule(AsTimer());
  }

  void Changed(Property what) override {
    app_.record(component_, what);
    if (component_.Kind() == ComponentKind::Timer) {
      // Done for a change of any property, so even one unrelated to timing starts the timer's
      // period afresh.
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

PlainApplication::PlainApplication()
    : fileExists([](const std::string& path) {
        // The overload with an error code doesn't throw: a path that can't be examined counts as
        // no file, and so does a directory.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
      }),
      recordingNotices_(std::make_unique<RecordingNotices>(*this)) {
  // The channel is handed over as a plain pointer; ownership stays with recordingNotices_.
  SetNoticeChannel(recordingNotices_.get());
}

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
  // The order is given once, on first entry, so rescheduling doesn't change a timer's place among
  // those due at the same time.
  if (made) entry->second.order = timerOrder_++;
  entry->second.running = timer.Enabled() && timer.Interval() > 0;
  // Counts from the present, not from the previous due time: with an interval of 1000, a timer
  // scheduled at 300 is due at 1300, but a change at 800 moves that to 1800.
  entry->second.due = now_ + timer.Interval();
}

void PlainApplication::unschedule(Timer& timer) {
  timers_.erase(&timer);
}

bool PlainApplication::HelpFileExists(const std::string& path) const {
  // Asked through the member at each call, so a replacement takes effect at once; it must not be
  // empty, as calling an empty std::function throws.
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
  // A copy, because the handler may show another box, and growing the vector could leave a
  // reference into it dangling.
  const ShownBox box = messageBoxes.back();
  onMessageBox(box);
}

void PlainApplication::OpenModelessMessage(const std::string& text, const std::string& caption,
                                           MessageIcon icon) {
  // The last value marks the box as one that doesn't wait; onMessageBox isn't run for it.
  messageBoxes.push_back({text, caption, icon, false});
  effects.push_back("ModelessBox(" + text + ")");
}

void PlainApplication::CloseModelessMessages() {
  effects.push_back("CloseModelessBoxes");
}

bool PlainApplication::answerModelessBox(const std::string& text) {
  // Looks in the list of open boxes rather than messageBoxes, which still holds those already
  // closed.
  const std::vector<std::string>& open = OpenModelessMessages();
  if (std::find(open.begin(), open.end(), text) == open.end() || MainForm() == nullptr)
    return false;
  ModelessMessageClosed(text);
  return true;
}

std::size_t PlainApplication::waitingBoxes() const {
  return static_cast<std::size_t>(std::count_if(messageBoxes.begin(), messageBoxes.end(),
                                                [](const ShownBox& box) { return box.waits; }));
}

std::unique_ptr<Peer> PlainApplication::CreatePeer(Component& component) {
  return std::make_unique<PlainPeer>(*this, component);
}

}  // namespace veltrane::widgets

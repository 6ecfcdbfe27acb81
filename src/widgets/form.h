#pragma once

#include <functional>
#include <string>
#include <vector>

#include "widgets/bitmap.h"
#include "widgets/container.h"

namespace veltrane::widgets {

// Single: a fixed main window frame; Dialog: a dialog frame. Both have only the system menu
// and the close box, and neither can be resized.
enum class BorderStyle { Single, Dialog };

class SpeedButton;

// The keys that a window answers wherever its focus is: Enter, Esc and F1.
enum class DialogKey { Enter, Escape, Help };

// The caption's accelerator letter ("&x" marks it, "&&" is a plain "&"), in lower case; '\0'
// when there is none.
char AcceleratorOf(const std::string& caption);

// Whether a control of this kind takes the keyboard focus (edits, spin edits, check boxes, radio
// buttons and speed buttons; a speed button only from the keyboard, never from a click).
bool TakesFocus(ComponentKind kind);
// Whether the Tab key stops at the control: it takes the focus and is a Tab stop; of radio
// buttons only the selected one, or the first of a group where none is selected.
bool StopsTab(const Control& control);

// A top-level window. It starts hidden and is centred on the screen each time it shows.
// Its place's width and height are the client size; left and top are not used.
class Form : public Container {
 public:
  Form(Application& app, std::string name);
  ~Form() override;

  void SetCaption(std::string caption);
  const std::string& Caption() const { return caption_; }

  void SetClientSize(int width, int height);
  int ClientWidth() const { return GetPlace().width; }
  int ClientHeight() const { return GetPlace().height; }

  void SetBorderStyle(BorderStyle style);
  BorderStyle GetBorderStyle() const { return borderStyle_; }

  // The title bar's picture (and the taskbar's).
  void SetIcon(const Bitmap& icon);
  const Bitmap& GetIcon() const { return icon_; }

  // The control with the keyboard focus when the form shows; null for the first Tab stop.
  void SetActiveControl(Control* control);
  Control* ActiveControl() const { return activeControl_; }

  // Has screen readers speak text now, whatever has the focus: a change the user made happens
  // away from the focused control (the heading after Next), or nothing the user did started it
  // (a countdown). Told every time, even with the text of the last one.
  void Announce(std::string text);
  const std::string& Announcement() const { return announcement_; }

  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // Asks OnCloseQuery; when allowed, closes: a modal form ends its loop, the main form ends
  // the application, any other form hides. Returns whether it closed.
  bool Close();
  // Only the question: OnCloseQuery's answer (true when there is no handler).
  bool CloseQuery();

  // The visible, enabled control whose caption has letter as its accelerator (case ignored),
  // looked for level by level from the form down; null when there is none.
  Control* AcceleratorTarget(char letter) const;
  // Alt with a letter: clicks AcceleratorTarget(letter) as the accelerator does (a speed
  // button as the program clicks it, the latch stays; a check box or radio button as the
  // mouse does). Returns whether there was one. Backends call it through Dispatch.
  bool PressAccelerator(char letter);
  // The controls that take the focus, in the order the Tab key visits them: each container's
  // children by tab order (ties in the order they were made), a container's own children
  // right after it.
  std::vector<Control*> TabChain() const;

  // The button that Enter presses when the focused control does not take Enter itself, and
  // the one that Esc presses; null for none.
  void SetDefaultButton(SpeedButton* button) { defaultButton_ = button; }
  void SetCancelButton(SpeedButton* button) { cancelButton_ = button; }
  // The button that F1 presses, as Windows users press it for help; null for none.
  void SetHelpButton(SpeedButton* button) { helpButton_ = button; }
  // Enter, Esc or F1: clicks the button for the key when it is showing and enabled, as the
  // program clicks it. Returns whether there was one. Backends call it through Dispatch.
  bool PressDialogKey(DialogKey key);
  SpeedButton* DialogKeyTarget(DialogKey key) const;

  // True while the form is shown by Application::ShowModal.
  bool IsModal() const { return modal_; }
  // True once OnActivate has had its one run.
  bool Activated() const { return activated_; }

  // For backends: runs OnActivate the first time only. Backends post it just after the
  // form's first show, so that it happens also where nothing activates windows.
  void FirstActivation();
  // For the application object: ShowModal marks the form while its loop runs.
  void SetModal(bool modal) { modal_ = modal; }

  // The first activation: once, right after the form is first shown.
  std::function<void()> OnActivate;
  // Before the form closes, also at the end of the desktop session or on a termination
  // signal; set canClose to false to refuse (it starts true).
  std::function<void(bool& canClose)> OnCloseQuery;

 private:
  std::string caption_;
  std::string announcement_;
  BorderStyle borderStyle_ = BorderStyle::Single;
  Bitmap icon_;
  Control* activeControl_ = nullptr;
  SpeedButton* defaultButton_ = nullptr;
  SpeedButton* cancelButton_ = nullptr;
  SpeedButton* helpButton_ = nullptr;
  bool modal_ = false;
  bool activated_ = false;
};

}  // namespace veltrane::widgets

#pragma once

#include <string>

#include "widgets/control.h"

namespace veltrane::widgets {

// A number with up and down arrows. A value set outside the range shows as the nearest bound
// and reads back as shown; arrows and the Up and Down keys step by 1 within the range, without
// wrapping, Page Up and Page Down by 10, Home and End go to the ends of the range; typed
// characters, Delete and Backspace are refused (the backend beeps): the number changes only
// by steps, so it is always one the range allows.
class SpinEdit final : public Control {
 public:
  SpinEdit(Container& parent, std::string name);
  ~SpinEdit() override;

  void SetValue(int value);
  // The number shown; an empty or non-numeric text reads as the minimum.
  int Value() const;
  // The text shown.
  const std::string& Text() const { return text_; }

  // The range; the shown value is not changed by it.
  void SetRange(int minValue, int maxValue);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }

  // Whether the text is selected when the control gets the focus (it is at first).
  void SetAutoSelect(bool autoSelect);
  bool AutoSelect() const { return autoSelect_; }

  // An arrow or the Up/Down key: one step within the range.
  void userStepUp() { userStep(1); }
  void userStepDown() { userStep(-1); }
  void userStep(int steps);
  // Page Up/Page Down: ten steps.
  void userPageUp() { userStep(kPageSteps); }
  void userPageDown() { userStep(-kPageSteps); }
  // Home/End: the ends of the range.
  void userGoToMinimum() { SetValue(min_); }
  void userGoToMaximum() { SetValue(max_); }
  // A typed character: always refused; returns false so that the caller beeps.
  bool userTypeChar(char) { return false; }
  // The text as the user left it in the real control (a deletion, an arrow's step made by
  // the control itself); not sent back to it.
  void userSetText(std::string text);

 private:
  static constexpr int kPageSteps = 10;

  int Clamp(int value) const;

  std::string text_ = "0";
  int min_ = 0;
  int max_ = 100;
  bool autoSelect_ = true;
};

}  // namespace veltrane::widgets

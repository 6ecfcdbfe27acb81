/*
 * Keeps the number as the text shown and parses it on each read, so text_ is the state that
 * stepping, setting and user input share. Steps start from Value and end in SetValue, which
 * clamps. Text from the user is stored as it comes, and a new range leaves it alone.
 */
#include "widgets/spin_edit.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace veltrane::widgets {

namespace {

// The number a text shows, when it is one.
bool ParseNumber(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus sign but no plus, so "+7" needs this to read as 7.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole text must be used up: "12a" fails, as does a number too large for int.
  return first != last && error == std::errc() && end == last;
}

}  // namespace

SpinEdit::SpinEdit(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::SpinEdit) {
  SetColor(colors::Window);
  SetTabStop(true);
  AttachPeer();
}

SpinEdit::~SpinEdit() = default;

int SpinEdit::Clamp(int value) const {
  // std::clamp needs ordered bounds; with a range of 10 to 5 the upper bound becomes 10.
  return std::clamp(value, min_, std::max(min_, max_));
}

void SpinEdit::SetValue(int value) {
  std::string text = std::to_string(Clamp(value));
  if (text_ == text) return;
  text_ = std::move(text);
  Changed(Property::Value);
}

int SpinEdit::Value() const {
  int value = 0;
  return ParseNumber(text_, value) ? value : min_;
}

void SpinEdit::SetRange(int minValue, int maxValue) {
  if (min_ == minValue && max_ == maxValue) return;
  min_ = minValue;
  max_ = maxValue;
  Changed(Property::Range);
}

void SpinEdit::SetAutoSelect(bool autoSelect) {
  if (autoSelect_ == autoSelect) return;
  autoSelect_ = autoSelect;
  Changed(Property::AutoSelect);
}

void SpinEdit::userStep(int steps) {
  // Widened because a step from the largest int would overflow. With 80 shown and a range of 0 to
  // 50, one step down gives 79, which SetValue brings to 50.
  const long long next = static_cast<long long>(Value()) + steps;
  SetValue(static_cast<int>(std::clamp<long long>(next, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max())));
}

void SpinEdit::userSetText(std::string text) {
  if (text_ == text) return;
  text_ = std::move(text);
  FromUser(Property::Value, [this] { Changed(Property::Value); });
}

}  // namespace veltrane::widgets

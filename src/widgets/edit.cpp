/*
 * Implements the text edit and its typing rule. SetText stores whatever the program gives, while
 * userType applies the maximum length character by character and then passes the result to
 * SetText.
 */
#include "widgets/edit.h"

namespace veltrane::widgets {

std::size_t Utf8Length(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is 0xC3 0xA9 and
    // counts as one.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

Edit::Edit(Container& parent, std::string name)
    : Control(parent, std::move(name), ComponentKind::Edit) {
  // No peer exists yet, so these defaults are stored without a report.
  SetColor(colors::Window);
  SetTabStop(true);
  AttachPeer();
}

Edit::~Edit() = default;

void Edit::SetText(std::string text) {
  if (text_ == text) return;
  text_ = std::move(text);
  Changed(Property::Text);
}

void Edit::SetMaxLength(std::size_t length) {
  if (maxLength_ == length) return;
  maxLength_ = length;
  Changed(Property::MaxLength);
}

void Edit::SetPasswordChar(char c) {
  if (passwordChar_ == c) return;
  passwordChar_ = c;
  Changed(Property::PasswordChar);
}

std::size_t Edit::userType(const std::string& typed) {
  std::string text = text_;
  std::size_t length = Utf8Length(text);
  std::size_t taken = 0;
  for (std::size_t i = 0; i < typed.size();) {
    std::size_t next = i + 1;
    while (next < typed.size() && (static_cast<unsigned char>(typed[next]) & 0xC0) == 0x80) {
      ++next;
    }
    // With a maximum of 3 and "ab" present, typing "éx" takes "é" whole, refuses "x" and returns
    // 1.
    if (maxLength_ == 0 || length < maxLength_) {
      text.append(typed, i, next - i);
      ++length;
      ++taken;
    }
    i = next;
  }
  SetText(std::move(text));
  return taken;
}

}  // namespace veltrane::widgets

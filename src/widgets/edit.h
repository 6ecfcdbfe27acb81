#pragma once

#include <cstddef>
#include <string>

#include "widgets/control.h"

namespace veltrane::widgets {

// A single-line text edit (UTF-8). The maximum length limits what is typed, not what the
// program sets.
class Edit final : public Control {
 public:
  Edit(Container& parent, std::string name);
  ~Edit() override;

  void SetText(std::string text);
  const std::string& Text() const { return text_; }

  // Characters that typing can reach; 0 for no limit.
  void SetMaxLength(std::size_t length);
  std::size_t MaxLength() const { return maxLength_; }

  // Shown in place of every character; '\0' shows the text.
  void SetPasswordChar(char c);
  char PasswordChar() const { return passwordChar_; }

  // Typing at the end of the text: each character that would pass the maximum length is
  // refused. Returns how many were taken.
  std::size_t userType(const std::string& typed);
  // The text as the user left it in the real control (not sent back to it).
  void userSetText(std::string text) {
    FromUser(Property::Text, [&] { SetText(std::move(text)); });
  }

 private:
  std::string text_;
  std::size_t maxLength_ = 0;
  char passwordChar_ = '\0';
};

// Characters (code points) in a UTF-8 text.
std::size_t Utf8Length(const std::string& text);

}  // namespace veltrane::widgets

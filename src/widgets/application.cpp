#include "widgets/application.h"

#include <exception>

#include "widgets/form.h"

namespace veltrane::widgets {

std::string ErrorBoxText(const std::string& message) {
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

void Application::Terminate() {
  terminated_ = true;
  TerminateRequested();
}

void Application::ShowException(const std::string& message) {
  MessageBox(ErrorBoxText(message), title_, MessageIcon::Error);
}

void Application::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    ShowException("Unknown error");
  }
}

void Application::FormClosed(Form& form) {
  if (form.IsModal()) {
    EndModal(form);
  } else if (&form == mainForm_) {
    Terminate();
  }
  form.Hide();
}

}  // namespace veltrane::widgets

#include "widgets/win32/win32_modeless_boxes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "widgets/win32/win32_text.h"

namespace veltrane::widgets {

struct Win32ModelessBoxes::Box {
  std::string text;
  std::atomic<DWORD> threadId{0};
  std::atomic<bool> done{false};
  std::thread thread;
};

namespace {

// How long the end of the run waits for a box's thread to leave MessageBoxW.
constexpr auto kCloseWait = std::chrono::seconds(3);

BOOL CALLBACK PressOk(HWND window, LPARAM) {
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  return TRUE;
}

}  // namespace

Win32ModelessBoxes::~Win32ModelessBoxes() {
  CloseAll();
}

void Win32ModelessBoxes::Open(const std::string& text, const std::string& caption, UINT style) {
  auto box = std::make_shared<Box>();
  box->text = text;
  // The thread holds only its own copies and the shared box: the program may have ended the
  // run before the user answers.
  box->thread = std::thread([box, wideText = WideText(text), wideCaption = WideText(caption), style,
                             notify = notify_, message = closedMessage_] {
    box->threadId = GetCurrentThreadId();
    MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_OK | MB_SETFOREGROUND | style);
    box->done = true;
    PostMessageW(notify, message, 0, reinterpret_cast<LPARAM>(box.get()));
  });
  boxes_.push_back(std::move(box));
}

std::string Win32ModelessBoxes::Closed(LPARAM closed) {
  const auto found = std::find_if(boxes_.begin(), boxes_.end(), [closed](const auto& box) {
    return reinterpret_cast<LPARAM>(box.get()) == closed;
  });
  if (found == boxes_.end()) return "";
  const std::shared_ptr<Box> box = *found;
  boxes_.erase(found);
  if (box->thread.joinable()) box->thread.join();
  return box->text;
}

void Win32ModelessBoxes::CloseAll() {
  for (const std::shared_ptr<Box>& box : boxes_) {
    const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
    // Pressed again until the thread leaves: the box may not be made yet at the first press.
    while (!box->done && std::chrono::steady_clock::now() < deadline) {
      if (const DWORD thread = box->threadId; thread != 0) EnumThreadWindows(thread, PressOk, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!box->thread.joinable()) continue;
    // A box that would not close is left to the end of the process, never waited on forever.
    if (box->done) {
      box->thread.join();
    } else {
      box->thread.detach();
    }
  }
  boxes_.clear();
}

}  // namespace veltrane::widgets

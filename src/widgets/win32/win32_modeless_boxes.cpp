#include "widgets/win32/win32_modeless_boxes.h"

#include <algorithm>
#include <utility>

#include "widgets/win32/win32_gdi.h"
#include "widgets/win32/win32_text.h"

namespace veltrane::widgets {

struct Win32ModelessBoxes::Box {
  Win32ModelessBoxes* boxes = nullptr;
  std::string text;
  HWND window = nullptr;
  HFONT font = nullptr;

  ~Box() {
    if (window != nullptr) DestroyWindow(window);
    if (font != nullptr) DeleteObject(font);
  }
};

namespace {

// The text's control has the id of a message box's text, which tools that read message boxes
// look for.
constexpr int kTextId = 0xFFFF;
// The dialog is made empty and laid out in pixels, from the message font's measures.
struct alignas(4) EmptyDialog {
  DLGTEMPLATE dialog;
  WORD menu = 0;
  WORD windowClass = 0;
  WORD title = 0;
};

HMENU ControlId(int id) {
  return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

// The text's size in the font, broken into lines no wider than maxWidth.
SIZE TextSize(const std::wstring& text, HFONT font, int maxWidth) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT bounds{0, 0, maxWidth, 0};
  DrawTextW(dc, text.c_str(), -1, &bounds,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

HWND Child(HWND dialog, LPCWSTR windowClass, LPCWSTR text, DWORD style, RECT place, int id,
           HFONT font) {
  HWND child = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, place.left,
                               place.top, place.right - place.left, place.bottom - place.top,
                               dialog, ControlId(id), GetModuleHandleW(nullptr), nullptr);
  if (child != nullptr && font != nullptr)
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

}  // namespace

Win32ModelessBoxes::Win32ModelessBoxes(std::function<void(const std::string&)> closed)
    : closed_(std::move(closed)) {}

Win32ModelessBoxes::~Win32ModelessBoxes() {
  CloseAll();
}

INT_PTR CALLBACK Win32ModelessBoxes::BoxProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    // The controls are not made yet: Open gives the focus to OK.
    return FALSE;
  }
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(window, DWLP_USER));
  if (box == nullptr || message != WM_COMMAND) return FALSE;
  // OK, Enter, and Esc or the caption's close (IDCANCEL) all close it.
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
    box->boxes->Close(box);
    return TRUE;
  }
  return FALSE;
}

void Win32ModelessBoxes::Open(const std::string& text, const std::string& caption, LPCWSTR icon) {
  auto box = std::make_unique<Box>();
  box->boxes = this;
  box->text = text;
  EmptyDialog empty{};
  empty.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  empty.dialog.dwExtendedStyle = WS_EX_APPWINDOW;
  box->window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &empty.dialog, nullptr,
                                           BoxProc, reinterpret_cast<LPARAM>(box.get()));
  if (box->window == nullptr) return;
  box->font = MessageFont();

  // Laid out as a message box: the icon at the left, the text beside it, OK centred below.
  const int dpi = ScreenDpi();
  const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
  const int margin = scaled(12);
  const int iconSize = icon != nullptr ? GetSystemMetrics(SM_CXICON) : 0;
  const int textLeft = margin + (icon != nullptr ? iconSize + margin : 0);
  const std::wstring wideText = WideText(text);
  const SIZE textSize = TextSize(wideText, box->font, scaled(420));
  const int bodyHeight = std::max<int>(textSize.cy, iconSize);
  const SIZE button{scaled(75), scaled(23)};
  const int clientWidth = std::max<int>(textLeft + textSize.cx + margin, button.cx + 2 * margin);
  const int buttonTop = margin + bodyHeight + margin;
  const int clientHeight = buttonTop + button.cy + margin;

  if (icon != nullptr) {
    HWND iconControl = Child(box->window, L"STATIC", nullptr, SS_ICON,
                             {margin, margin, margin + iconSize, margin + iconSize}, -1, nullptr);
    SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
  }
  const int textTop = margin + (bodyHeight - textSize.cy) / 2;
  Child(box->window, L"STATIC", wideText.c_str(), SS_LEFT | SS_NOPREFIX,
        {textLeft, textTop, textLeft + textSize.cx, textTop + textSize.cy}, kTextId, box->font);
  const int buttonLeft = (clientWidth - button.cx) / 2;
  HWND ok = Child(box->window, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON,
                  {buttonLeft, buttonTop, buttonLeft + button.cx, buttonTop + button.cy}, IDOK,
                  box->font);
  SendMessageW(box->window, DM_SETDEFID, IDOK, 0);

  // In the middle of the work area, as a message box comes up.
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(box->window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(box->window, GWL_EXSTYLE)));
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(box->window, HWND_TOP, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOACTIVATE);
  // Named once it is whole: one who looks for the box by its caption finds its text too.
  SetWindowTextW(box->window, WideText(caption).c_str());
  ShowWindow(box->window, SW_SHOW);
  SendMessageW(box->window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok), TRUE);
  boxes_.push_back(std::move(box));
}

bool Win32ModelessBoxes::DialogMessage(MSG& message) {
  if (boxes_.empty()) return false;
  // Looked up by window, since a key may close the box while it is handled.
  std::vector<HWND> windows;
  for (const auto& box : boxes_) windows.push_back(box->window);
  return std::any_of(windows.begin(), windows.end(), [&message](HWND window) {
    return (message.hwnd == window || IsChild(window, message.hwnd)) &&
           IsDialogMessageW(window, &message);
  });
}

void Win32ModelessBoxes::Close(Box* closing) {
  const auto found = std::find_if(boxes_.begin(), boxes_.end(),
                                  [closing](const auto& box) { return box.get() == closing; });
  if (found == boxes_.end()) return;
  const std::string text = std::move((*found)->text);
  std::unique_ptr<Box> gone = std::move(*found);
  boxes_.erase(found);
  SetWindowLongPtrW(gone->window, DWLP_USER, 0);
  gone.reset();
  closed_(text);
}

void Win32ModelessBoxes::CloseAll() {
  boxes_.clear();
}

}  // namespace veltrane::widgets

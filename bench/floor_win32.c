/* The Windows floor: about the least a Win32 program with one window and a one-second clock in
 * its caption can cost. A plain window, a SetTimer of 1000 ms whose tick writes the local time
 * into the caption; nothing else. Built as veltrane.exe is (MinGW-w64, static, -O2) and run
 * under the same Wine.
 */
#include <stdio.h>
#include <windows.h>

static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

static void write_caption(HWND window) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char caption[32];
  snprintf(caption, sizeof caption, "%s, %02u:%02u:%02u", kDays[now.wDayOfWeek % 7],
           (unsigned)now.wHour, (unsigned)now.wMinute, (unsigned)now.wSecond);
  SetWindowTextA(window, caption);
}

static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      write_caption(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)previous;
  (void)command_line;
  WNDCLASSA window_class = {0};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(NULL, IDC_ARROW);
  window_class.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  window_class.lpszClassName = "BenchFloor";
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, "BenchFloor", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 359, 410, NULL, NULL, instance, NULL);
  write_caption(window);
  ShowWindow(window, show);
  SetTimer(window, 1, 1000, NULL);
  MSG message;
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

#pragma once

// The window toolkit layer. Controls are plain data with the owner's handlers; a backend
// (plain/ for tests, qt/ for Linux, win32/ for Windows) mirrors each one through a peer and
// reports user input back. Every setter is a no-op when the value is unchanged, so rewriting
// every control once a second repaints nothing.
//
// Usage, in the order a run needs it:
//
//   widgets::QtApplication app(argc, argv);        // qt/qt_application.h; on Windows
//                                                  // widgets::Win32Application (win32/),
//                                                  // in tests widgets::PlainApplication
//   app.SetTitle("Veltrane 2.0.2");                // then take the instance marker
//   widgets::Form form(app, "MainWindow");         // a form first, then its controls,
//   widgets::Panel panel(form, "Panel1");          // each container before its children
//   panel.SetBounds(4, 4, 343, 257);
//   widgets::SpeedButton next(panel, "SpeedButton2");
//   next.SetCaption("&Next");
//   next.OnClick = [&] { ... };
//   widgets::Timer timer(form, "Timer1");
//   timer.SetEnabled(false);
//   timer.OnTimer = [&] { ... };
//   form.OnActivate = [&] { ... };                 // once, just after the first show
//   app.Run(form);                                 // shows the form, loops until Terminate
//
// Components are destroyed in the reverse order of their making (declare them as members in
// that order); a container must outlive its children. An error that escapes a handler or a
// tick is shown in the error box (ErrorBoxText, the title as caption) and the run goes on.
//
// The end of the desktop session, the signals SIGTERM, SIGHUP and SIGINT (Linux) and WM_CLOSE
// to the application window (Windows) reach the main form's OnCloseQuery; the application
// then ends (see the backend's header).

#include "widgets/application.h"
#include "widgets/bevel.h"
#include "widgets/bitmap.h"
#include "widgets/check_box.h"
#include "widgets/color.h"
#include "widgets/edit.h"
#include "widgets/font.h"
#include "widgets/form.h"
#include "widgets/group_box.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/panel.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"
#include "widgets/spin_edit.h"
#include "widgets/timer.h"
#include "widgets/tray_icon.h"

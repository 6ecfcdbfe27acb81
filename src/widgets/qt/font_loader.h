#pragma once

#include <QString>

namespace veltrane::widgets {

// Where Debian's fonts-wine puts its "MS Sans Serif" (outside fontconfig's folders). Qt
// cannot draw the bitmap .fon files of the same package; this file holds the 11-pixel size.
inline constexpr const char* kWineMsSansSerifPath = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// Loads the font file as an application font; returns its family, or "" when the file is
// missing or unreadable.
QString LoadApplicationFont(const QString& path);

// The family to draw "MS Sans Serif" with: the font at path when it loads, else the
// desktop's sans serif.
QString MsSansSerifFamily(const QString& path = QString::fromLatin1(kWineMsSansSerifPath));

// Liberation Sans (fonts-liberation2) keeps the narrow widths of the old bitmap face in a real
// bold weight, so the fixed pixel layout keeps its captions whole.
inline constexpr const char* kMsSansSerifStandIn = "Liberation Sans";

// The family that draws "MS Sans Serif" at the sizes and in the bold weight that its own font
// lacks: Liberation Sans where installed, else the desktop's sans serif.
QString MsSansSerifStandInFamily();

// The desktop's sans serif.
QString SansSerifFamily();

}  // namespace veltrane::widgets

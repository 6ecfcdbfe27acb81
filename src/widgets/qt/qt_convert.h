#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QString>
#include <string>

#include "widgets/bitmap.h"
#include "widgets/color.h"
#include "widgets/font.h"

namespace veltrane::widgets {

QString ToQString(const std::string& text);
std::string FromQString(const QString& text);
// A hint as a tooltip: "\r\n" (and a lone "\r") becomes a line break.
QString HintText(const std::string& hint);
// A caption as it reads on screen: every "&" that marks the next letter as the accelerator
// goes; one that another "&" follows stays (so "&&" reads "&").
QString WithoutAcceleratorMarks(const QString& caption);

QImage ToQImage(const Bitmap& bitmap);
// A glyph's pictures as an icon: up, greyed (made from up when missing), and the latched
// picture for the checked state.
QIcon ToQIcon(const Glyph& glyph);
QIcon ToQIcon(const Bitmap& bitmap);

// A colour; system colours come from the application's palette.
QColor ToQColor(Color color);
// The face "MS Sans Serif" is drawn with msSansSerifFamily, at sizes and in the bold weight
// that it lacks with standInFamily. A face without outlines has its sizes in device pixels:
// devicePixelRatio is the scale of the screen the text is drawn on.
QFont ToQFont(const Font& font, const QString& msSansSerifFamily, const QString& standInFamily,
              qreal devicePixelRatio);
// Sets a colour for the active and inactive states only, so that disabled controls still
// show the style's greyed text.
void SetEnabledColor(QPalette& palette, QPalette::ColorRole role, const QColor& color);

}  // namespace veltrane::widgets

#include "widgets/qt/qt_convert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "widgets/qt/font_loader.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPixmap>

namespace veltrane::widgets {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
  return text.toUtf8().toStdString();
}

QString HintText(const std::string& hint) {
  QString text = ToQString(hint);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QString WithoutAcceleratorMarks(const QString& caption) {
  // A plain scan: a regular expression here was compiled at every paint of every button.
  QString plain;
  plain.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    const bool mark = caption[i] == QLatin1Char('&') &&
                      (i + 1 == caption.size() || caption[i + 1] != QLatin1Char('&'));
    if (!mark) plain.append(caption[i]);
  }
  return plain;
}

QImage ToQImage(const Bitmap& bitmap) {
  if (bitmap.Empty()) return {};
  // Both hold 0xAARRGGBB words row by row: a row is copied whole (a pixel at a time, the
  // start's three dozen pictures cost two million instructions).
  QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
  const auto rowBytes = static_cast<std::size_t>(bitmap.width) * sizeof(std::uint32_t);
  for (int y = 0; y < bitmap.height; ++y) {
    std::memcpy(image.scanLine(y), &bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width],
                rowBytes);
  }
  return image;
}

QIcon ToQIcon(const Bitmap& bitmap) {
  if (bitmap.Empty()) return {};
  return QIcon(QPixmap::fromImage(ToQImage(bitmap)));
}

QIcon ToQIcon(const Glyph& glyph) {
  QIcon icon;
  const auto& pictures = glyph.pictures;
  if (pictures.empty()) return icon;
  const QPixmap up = QPixmap::fromImage(ToQImage(pictures[0]));
  icon.addPixmap(up, QIcon::Normal, QIcon::Off);
  icon.addPixmap(up, QIcon::Active, QIcon::Off);
  if (pictures.size() > 1) {
    const QPixmap greyed = QPixmap::fromImage(ToQImage(pictures[1]));
    icon.addPixmap(greyed, QIcon::Disabled, QIcon::Off);
    icon.addPixmap(greyed, QIcon::Disabled, QIcon::On);
  }
  const QPixmap down = QPixmap::fromImage(ToQImage(pictures[pictures.size() > 3 ? 3 : 0]));
  icon.addPixmap(down, QIcon::Normal, QIcon::On);
  icon.addPixmap(down, QIcon::Active, QIcon::On);
  if (pictures.size() > 2) {
    icon.addPixmap(QPixmap::fromImage(ToQImage(pictures[2])), QIcon::Selected, QIcon::Off);
  }
  return icon;
}

QColor ToQColor(Color color) {
  if (!color.IsSystem()) return QColor(color.Red(), color.Green(), color.Blue());
  const QPalette palette = QApplication::palette();
  if (color == colors::ButtonFace) return palette.color(QPalette::Button);
  if (color == colors::Window) return palette.color(QPalette::Base);
  return palette.color(QPalette::WindowText);
}

QFont ToQFont(const Font& font, const QString& msSansSerifFamily, const QString& standInFamily,
              qreal devicePixelRatio) {
  QString family = ToQString(font.face);
  if (font.face == "MS Sans Serif") {
    family = msSansSerifFamily;
    // A font without outlines has only its own sizes and no bold face (bitmaps are not
    // emboldened); other sizes and bold text come from the stand-in. Its 11 pixels are the
    // screen's: at a scale of 1.5 or 2 Qt would spread the 11-pixel letters over 17 or 22.
    const bool ownSize = font.PixelHeight() == 11 && qFuzzyCompare(devicePixelRatio, qreal{1});
    if (!QFontDatabase::isScalable(family) && (!ownSize || font.bold)) family = standInFamily;
  }
  QFont result(family);
  result.setPixelSize(font.PixelHeight());
  result.setBold(font.bold);
  // The bitmap face joins "TM" into a trademark sign when text is shaped; its letters are
  // drawn one by one, as they were made to be.
  if (family == msSansSerifFamily) result.setStyleStrategy(QFont::PreferNoShaping);
  return result;
}

void SetEnabledColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
}

}  // namespace veltrane::widgets

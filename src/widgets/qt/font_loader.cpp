/*
 * Chooses the font families that draw MS Sans Serif, falling back to the desktop's sans serif.
 * Fonts are registered and looked up in Qt's font database, so the application object must exist
 * first.
 */
#include "widgets/qt/font_loader.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace veltrane::widgets {

QString LoadApplicationFont(const QString& path) {
  if (!QFileInfo(path).isFile()) return {};
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.front();
}

QString MsSansSerifFamily(const QString& path) {
  const QString loaded = LoadApplicationFont(path);
  return loaded.isEmpty() ? SansSerifFamily() : loaded;
}

QString MsSansSerifStandInFamily() {
  const QString standIn = QString::fromLatin1(kMsSansSerifStandIn);
  return QFontDatabase::hasFamily(standIn) ? standIn : SansSerifFamily();
}

QString SansSerifFamily() {
  QFont sans(QStringLiteral("Sans Serif"));
  sans.setStyleHint(QFont::SansSerif);
  // QFontInfo gives the family Qt matched, while font.family() would only repeat the name asked
  // for.
  return QFontInfo(sans).family();
}

}  // namespace veltrane::widgets

/*
 * Converts text between the add-in's UTF-8 strings and Qt's QStrings. Shapes captions and tool
 * tips so Qt shows them as written.
 */
#include "linux/qt/QtText.h"

#include <QTextDocument>

namespace qb::qt {

QString toQt(const std::string& text) {
  QString converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return converted;
}

std::string fromQt(const QString& text) {
  return text.toStdString();
}

QString mnemonicText(const std::string& caption, const std::string& accelerator) {
  const QString text = toQt(caption);
  const QString key = toQt(accelerator);
  QString marked;
  bool placed = key.isEmpty();
  for (const QChar c : text) {
    // Only the accelerator's first character is compared. Caption "Save & Close" with accelerator
    // "c" gives "Save && &Close".
    if (!placed && QString(c).compare(key.left(1), Qt::CaseInsensitive) == 0) {
      marked += u'&';
      placed = true;
    }
    marked += c;
    if (c == u'&') marked += u'&';
  }
  return marked;
}

QString plainToolTip(const std::string& tip) {
  if (tip.empty()) return {};
  return Qt::convertFromPlainText(toQt(tip), Qt::WhiteSpaceNormal);
}

}  // namespace qb::qt

/*
 * Appends the CJK face to the application font's family list, after the families already there,
 * unless it is listed.
 */
#include "shell/ui_font.h"

#include <QFont>
#include <QGuiApplication>

namespace shell {

void prefer_cjk_ui_font(QGuiApplication&)
{
    QFont font = QGuiApplication::font();
    QStringList families = font.families();
    // An empty list still keeps the default face first.
    if (families.isEmpty())
        families << font.family();
    const QString cjk = QString::fromLatin1(cjk_ui_family);
    if (families.contains(cjk))
        return;
    families << cjk;
    font.setFamilies(families);
    QGuiApplication::setFont(font);
}

}  // namespace shell

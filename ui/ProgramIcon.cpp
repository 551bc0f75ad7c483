#include "ProgramIcon.h"

#include <QImageReader>
#include <QPixmap>

namespace tovel::ui {
namespace {

// Qt reads XPM and PNG by itself, but a reader left to detect the format first loads every image
// plug-in to ask whether it handles it: libraries the form never uses, loaded while it starts.
QPixmap Read(const QString& path, const QByteArray& format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QIcon LoadProgramIcon()
{
    QIcon icon;
    icon.addPixmap(Read(QStringLiteral(":/icons/tovel-32.xpm"), QByteArrayLiteral("xpm")));
    icon.addPixmap(Read(QStringLiteral(":/icons/tovel-16.xpm"), QByteArrayLiteral("xpm")));
    // The larger sizes, for docks, task switchers and HiDPI screens.
    for (const int size : {48, 64, 128})
        icon.addPixmap(
            Read(QStringLiteral(":/icons/tovel-%1.png").arg(size), QByteArrayLiteral("png")));
    return icon;
}

} // namespace tovel::ui

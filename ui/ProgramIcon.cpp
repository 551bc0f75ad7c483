#include "ProgramIcon.h"

#include <QImageReader>
#include <QPixmap>

// The resources live in this static library, so they must be registered by hand.
static void RegisterProgramResources()
{
    Q_INIT_RESOURCE(tovel);
}

namespace tovel::ui {
namespace {

// Qt reads XPM by itself, but a reader left to detect the format first loads every image plug-in
// to ask whether it handles XPM: libraries the form never uses, loaded while it starts.
QPixmap ReadXpm(const QString& path)
{
    QImageReader reader(path, QByteArrayLiteral("xpm"));
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QIcon LoadProgramIcon()
{
    RegisterProgramResources();
    QIcon icon;
    icon.addPixmap(ReadXpm(QStringLiteral(":/icons/tovel-32.xpm")));
    icon.addPixmap(ReadXpm(QStringLiteral(":/icons/tovel-16.xpm")));
    return icon;
}

} // namespace tovel::ui

#include "ChosenPath.h"

#include "EntryLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace tovel::ui {
namespace {

// Whether name, in folder, stands for exactly one thing: the entries whose names read as name
// are the entry of that very name where it exists, and none where it does not. The folder is
// read by its bytes: Qt's own listings leave out every name that is not UTF-8.
bool ReadsAsItself(const QString& folder, const QString& name)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(QFile::encodeName(folder).toStdString(), error);
    int alike = 0;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (QFile::decodeName(QByteArray::fromStdString(entries->path().filename().native())) ==
            name)
            ++alike;
    }
    if (error)
        return false; // a folder that cannot be read could hold such a name
    const QFileInfo entry(QDir(folder).filePath(name));
    return alike == (entry.exists() || entry.isSymLink() ? 1 : 0);
}

// Only a name that holds U+FFFD can have been read from other bytes than its own.
bool NamesWhatItWasReadFrom(const QString& path)
{
    QString folder = QDir::isAbsolutePath(path) ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name.contains(QChar::ReplacementCharacter) && !ReadsAsItself(folder, name))
            return false;
        folder = QDir(folder).filePath(name);
    }
    return true;
}

} // namespace

std::optional<QString> PathText(const QByteArray& path)
{
    QString text = QFile::decodeName(path);
    if (QFile::encodeName(text) != path)
        return std::nullopt;
    return text;
}

bool IsTakeablePath(const QString& path)
{
    return IsTakeablePathText(path.toStdU16String()) && !QFileInfo(path).isDir() &&
           NamesWhatItWasReadFrom(path);
}

} // namespace tovel::ui

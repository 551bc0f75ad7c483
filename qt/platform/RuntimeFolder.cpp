#include "RuntimeFolder.h"

#include "UserName.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tovel::ui::platform {
namespace {

// The runtime folders that Qt may make for this run and that were not there when it started,
// as the bytes Qt makes them under; empty for none. Read at exit, so plain storage; the lock
// (which needs no destruction) because the run may also end from the signal catcher's thread.
std::mutex g_foldersMutex;
std::array<std::string, 2> g_runtimeFoldersToRemove;

// Qt's own test of XDG_RUNTIME_DIR: a folder of this user's that no one else may enter.
bool UsableRuntimeFolder(const std::string& path)
{
    struct stat status = {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

bool NameExists(const std::string& path)
{
    struct stat status = {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Where Qt puts its runtime files without a usable XDG_RUNTIME_DIR: the temporary folder,
// "runtime-" and the user's name (or number).
std::string FallbackRuntimeFolder()
{
    return QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") +
                             QString::fromLocal8Bit(UserName()))
        .toStdString();
}

// The folder XDG_RUNTIME_DIR names, as Qt makes it: its text written back in the file name
// encoding, and a relative one below the working folder, which the program never changes.
std::string NamedRuntimeFolder()
{
    const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (named.isEmpty())
        return {};
    const QByteArray path = QFile::encodeName(named);
    return (path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path)
        .toStdString();
}

} // namespace

void RemoveRuntimeFoldersMadeHere()
{
    const std::lock_guard<std::mutex> lock(g_foldersMutex);
    for (const std::string& folder : g_runtimeFoldersToRemove) {
        if (!folder.empty())
            ::rmdir(folder.c_str()); // only while empty: nothing of anyone else's
    }
}

ScopedRuntimeFolder::ScopedRuntimeFolder()
{
    // The toolkit ends the process with exit() when it loses its display, from inside whatever
    // window is up, and no destructor of main's runs then.
    static const bool removedAtExit = std::atexit(RemoveRuntimeFoldersMadeHere) == 0;
    (void)removedAtExit;
    const std::string named = NamedRuntimeFolder();
    if (UsableRuntimeFolder(named))
        return;
    // Qt makes the folder named when it can, and the fallback when it cannot.
    const std::array<std::string, 2> candidates = {named, FallbackRuntimeFolder()};
    const std::lock_guard<std::mutex> lock(g_foldersMutex);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].empty() && !NameExists(candidates[i]))
            g_runtimeFoldersToRemove[i] = candidates[i];
    }
}

ScopedRuntimeFolder::~ScopedRuntimeFolder()
{
    RemoveRuntimeFoldersMadeHere();
    const std::lock_guard<std::mutex> lock(g_foldersMutex);
    g_runtimeFoldersToRemove = {};
}

} // namespace tovel::ui::platform

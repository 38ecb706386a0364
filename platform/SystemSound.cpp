/*
 * Finds a freedesktop theme sound by plain file name in the XDG data folders and plays it through
 * one libcanberra context shared by all callers. The context is made under sgLock by the first
 * play that finds a file. Whether that worked is remembered, so a failed setup is never tried
 * again and later plays return false at once. Failures are logged once for the process.
 */
#include "SystemSound.h"

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <canberra.h>

namespace SystemSound {

namespace {

QMutex sgLock;
ca_context *sgContext = nullptr;
bool sgContextTried = false;
// Covers setup and play failures alike, and is guarded by sgLock because play() calls LogOnce only
// while holding it.
bool sgFailureLogged = false;

void LogOnce(int code)
{
    if (sgFailureLogged)
        return;
    sgFailureLogged = true;
    Log::write("No sound can be played: %@", ca_strerror(code));
}

} // namespace

QString findSound(const QString &name)
{
    // The name becomes part of a path: only a plain file name is looked up.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.')
        || name.contains(QChar(0)))
        return {};
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &folder : folders) {
        const QDir stereo(QDir(folder).filePath(QStringLiteral("sounds/freedesktop/stereo")));
        // All three suffixes are tried in one folder before the next folder, so a .wav in the
        // first folder wins over an .oga in the second.
        for (const char *suffix : {".oga", ".ogg", ".wav"}) {
            const QString path = stereo.filePath(name + QLatin1String(suffix));
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

bool play(const QString &name)
{
    const QString path = findSound(name);
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&sgLock);
    if (!sgContextTried) {
        sgContextTried = true;
        int code = ca_context_create(&sgContext);
        if (code == CA_SUCCESS)
            code = ca_context_set_driver(sgContext, "alsa");
        if (code != CA_SUCCESS) {
            // A context made before its driver was refused is destroyed, leaving sgContext null
            // for every later play.
            if (sgContext)
                ca_context_destroy(sgContext);
            sgContext = nullptr;
            LogOnce(code);
            return false;
        }
    }
    if (!sgContext)
        return false;
    const QByteArray event = name.toUtf8();
    const QByteArray file = QFile::encodeName(path);
    const int code = ca_context_play(sgContext, 0, CA_PROP_EVENT_ID, event.constData(), CA_PROP_MEDIA_FILENAME,
                                     file.constData(), nullptr);
    if (code != CA_SUCCESS) {
        LogOnce(code);
        return false;
    }
    return true;
}

} // namespace SystemSound

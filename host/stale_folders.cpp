// SPDX-License-Identifier: Apache-2.0
#include "stale_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

QString ownFolderTemplate(const QString& parent, const QString& prefix)
{
    // QTemporaryDir replaces the six X's; the pid in the name is what removeStaleFolders reads
    // back.
    return QDir(parent).filePath(
        QStringLiteral("%1-%2-XXXXXX").arg(prefix).arg(QCoreApplication::applicationPid()));
}

void removeStaleFolders(const QString& parent, const QString& prefix)
{
    // The glob below only narrows the listing. This anchored pattern, with the prefix escaped,
    // accepts only names the template could have made.
    const QRegularExpression pattern(
        QStringLiteral("^%1-(\\d{1,10})-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(prefix)));
    const QDir folder(parent);
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch()) {
            continue;
        }
        const pid_t owner = static_cast<pid_t>(match.captured(1).toLongLong());
        // Signal 0 only tests whether the process exists. A pid of zero or less is skipped because
        // kill would address a process group, and any error but ESRCH, such as EPERM for another
        // user's live process, keeps the folder.
        if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) {
            continue;
        }
        // Only a real folder of this user's, never through a link.
        struct stat status {};
        const QString path = folder.filePath(name);
        // lstat does not follow links, so a link with a folder's name is not a directory here and
        // is skipped.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
            continue;
        }
        QDir(path).removeRecursively();
    }
}

}  // namespace orvanta

// SPDX-License-Identifier: Apache-2.0
#include "svg_resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "unique_fd.h"

namespace orvanta {
namespace {

// What one drawing may pull in from its folder.
constexpr qint64 kMaxResourceBytes = 256 * 1024 * 1024;

// The local file an href names relative to the SVG, or empty for an inline or remote one.
QString referencedFile(const QString& href)
{
    const QString target = href.section(u'#', 0, 0).trimmed();
    if (target.isEmpty()) {
        return {};  // a reference within the document
    }
    const QUrl url(target);
    if (url.scheme() == u"file") {
        return url.toLocalFile();
    }
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) {
        return {};  // data:, http: and the like: inline, or never fetched
    }
    return QUrl::fromPercentEncoding(target.toUtf8());
}

// Calls found with the file each href of the document names, relative or absolute.
template <typename Found>
void forEachReferencedFile(const QByteArray& xml, Found found)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            if (attribute.name() == u"href") {
                const QString file = referencedFile(attribute.value().toString());
                if (!file.isEmpty()) {
                    found(file);
                }
            }
        }
    }
}

// Opens a file by its path below the folder without following a link anywhere on the way.
UniqueFd openBeneath(int folder, const QString& relativePath)
{
    const QByteArray path = QFile::encodeName(relativePath);
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#ifdef SYS_openat2
    open_how how{};
    how.flags = kFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long opened = ::syscall(SYS_openat2, folder, path.constData(), &how, sizeof how);
    if (opened >= 0 || errno != ENOSYS) {
        return UniqueFd(static_cast<int>(opened));
    }
#endif
    // Without openat2: one component at a time, none of them a link.
    UniqueFd at(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    const QList<QByteArray> parts = path.split('/');
    for (qsizetype i = 0; i < parts.size() && at.isOpen(); ++i) {
        const QByteArray& part = parts[i];
        if (part.isEmpty() || part == "." || part == "..") {
            return UniqueFd();
        }
        const bool last = i + 1 == parts.size();
        at = UniqueFd(::openat(at.get(), part.constData(),
                               (last ? kFlags : O_PATH | O_DIRECTORY | O_CLOEXEC) | O_NOFOLLOW));
    }
    return at;
}

}  // namespace

bool SvgResourceMirror::refersToFiles(const QByteArray& xml)
{
    if (!xml.contains("href")) {
        return false;
    }
    bool any = false;
    forEachReferencedFile(xml, [&any](const QString&) { any = true; });
    return any;
}

SvgResourceMirror::SvgResourceMirror(const QByteArray& xml, const QString& svgPath)
{
    base_ = mirror_.filePath(QStringLiteral("drawing.svg"));
    if (svgPath.isEmpty() || !mirror_.isValid()) {
        return;
    }
    folder_ = QFileInfo(svgPath).canonicalPath();
    if (folder_.isEmpty()) {
        return;
    }
    // Every file is opened below this descriptor, never by its path again: what the path comes
    // to mean meanwhile cannot redirect a read.
    folderFd_.reset(
        ::open(QFile::encodeName(folder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd_.isOpen()) {
        return;
    }
    forEachReferencedFile(xml, [this](const QString& file) {
        const QString absolute =
            QDir::cleanPath(QDir::isAbsolutePath(file) ? file : QDir(folder_).filePath(file));
        if (absolute.startsWith(folder_ + u'/')) {
            copyIn(absolute.mid(folder_.size() + 1));
        }
    });
}

void SvgResourceMirror::copyIn(const QString& relativePath)
{
    const QString target = mirror_.filePath(relativePath);
    if (QFileInfo::exists(target)) {
        return;
    }
    UniqueFd fd = openBeneath(folderFd_.get(), relativePath);
    if (!fd.isOpen()) {
        return;
    }
    // What was opened is judged, not the name: a regular file, within what a drawing may use.
    QFile in;
    struct stat status {};
    const bool regular = ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) &&
                         copiedBytes_ + status.st_size <= kMaxResourceBytes &&
                         in.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!regular) {
        return;
    }
    fd.release();
    const QByteArray bytes = in.read(kMaxResourceBytes - copiedBytes_ + 1);
    if (copiedBytes_ + bytes.size() > kMaxResourceBytes ||
        !QDir().mkpath(QFileInfo(target).path())) {
        return;
    }
    QFile out(target);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) {
        copiedBytes_ += bytes.size();
    }
}

}  // namespace orvanta

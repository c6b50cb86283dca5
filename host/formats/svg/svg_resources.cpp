// SPDX-License-Identifier: Apache-2.0
#include "svg_resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    forEachReferencedFile(xml, [this](const QString& file) {
        const QString absolute = QDir::isAbsolutePath(file) ? file : QDir(folder_).filePath(file);
        // Links are followed to where they lead: that must be inside the folder too.
        const QString canonical = QFileInfo(absolute).canonicalFilePath();
        if (canonical.startsWith(folder_ + u'/')) {
            copyIn(canonical.mid(folder_.size() + 1));
        }
    });
}

void SvgResourceMirror::copyIn(const QString& relativePath)
{
    const QString target = mirror_.filePath(relativePath);
    if (QFileInfo::exists(target)) {
        return;
    }
    const QByteArray source = QFile::encodeName(QDir(folder_).filePath(relativePath));
    const int fd = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    QFile in;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                         copiedBytes_ + status.st_size <= kMaxResourceBytes &&
                         in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!regular) {
        ::close(fd);
        return;
    }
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

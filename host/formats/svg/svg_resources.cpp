// SPDX-License-Identifier: Apache-2.0
#include "svg_resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>

#include "formats/files_beneath.h"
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
        const QString beneath = pathBeneath(folder_, file);
        if (!beneath.isEmpty()) {
            copyIn(beneath);
        }
    });
}

void SvgResourceMirror::copyIn(const QString& relativePath)
{
    const QString target = mirror_.filePath(relativePath);
    if (QFileInfo::exists(target)) {
        return;
    }
    const std::optional<QByteArray> bytes =
        readBeneath(folderFd_.get(), relativePath, kMaxResourceBytes - copiedBytes_);
    if (!bytes || !QDir().mkpath(QFileInfo(target).path())) {
        return;
    }
    QFile out(target);
    if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size()) {
        copiedBytes_ += bytes->size();
    }
}

}  // namespace orvanta

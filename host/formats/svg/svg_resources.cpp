// SPDX-License-Identifier: Apache-2.0
#include "svg_resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include "formats/files_beneath.h"
#include "unique_fd.h"

namespace orvanta {
namespace {

// What one drawing may pull in from its folder.
constexpr qint64 kMaxResourceBytes = 256 * 1024 * 1024;

// What an href of the SVG names.
struct Reference {
    QString file;         // a file on the disk, relative to the SVG or absolute
    bool remote = false;  // one on the network, never fetched
};

// What the href names, or nothing for an inline one or one within the document.
std::optional<Reference> referenceOf(const QString& href)
{
    const QString target = href.section(u'#', 0, 0).trimmed();
    if (target.isEmpty()) {
        return std::nullopt;  // a reference within the document
    }
    const QUrl url(target);
    if (url.scheme() == u"file") {
        return Reference{url.toLocalFile()};
    }
    if (url.scheme() == u"data") {
        return std::nullopt;
    }
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) {
        return Reference{{}, true};  // http: and the like
    }
    return Reference{QUrl::fromPercentEncoding(target.toUtf8())};
}

// Calls found with each href of the document that names a file or something on the network.
template <typename Found>
void forEachReference(const QByteArray& xml, Found found)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            if (attribute.name() == u"href") {
                const QString href = attribute.value().toString();
                if (const std::optional<Reference> reference = referenceOf(href)) {
                    found(href, *reference);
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
    forEachReference(xml, [&any](const QString&, const Reference&) { any = true; });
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
    QSet<QString> told;
    forEachReference(xml, [&](const QString& href, const Reference& reference) {
        const QString beneath = reference.remote ? QString() : pathBeneath(folder_, reference.file);
        const QString problem =
            reference.remote    ? QStringLiteral("nothing is fetched from the network")
            : beneath.isEmpty() ? QStringLiteral("it is not in the drawing's folder")
            : !copyIn(beneath)  ? QStringLiteral("it cannot be read")
                                : QString();
        if (!problem.isEmpty() && !told.contains(href)) {
            told.insert(href);
            leftOut_ << QStringLiteral("%1 left out: %2").arg(href, problem);
        }
    });
}

bool SvgResourceMirror::copyIn(const QString& relativePath)
{
    const QString target = mirror_.filePath(relativePath);
    if (QFileInfo::exists(target)) {
        return true;
    }
    const std::optional<QByteArray> bytes =
        readBeneath(folderFd_.get(), relativePath, kMaxResourceBytes - copiedBytes_);
    if (!bytes || !QDir().mkpath(QFileInfo(target).path())) {
        return false;
    }
    QFile out(target);
    if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size()) {
        copiedBytes_ += bytes->size();
        return true;
    }
    return false;
}

}  // namespace orvanta

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "unique_fd.h"

namespace orvanta {

// The files an SVG refers to by href that it may use: regular files in its own folder or below,
// read without blocking, copied into a private folder under the same relative names. The SVG is
// then drawn as if it stood in that folder, so that nothing else on the disk (a private picture
// elsewhere, a FIFO, a device, a link out of the folder) can reach the page.
class SvgResourceMirror {
public:
    // svgPath is where the SVG was read from; empty for one with no folder, which gets none.
    SvgResourceMirror(const QByteArray& xml, const QString& svgPath);

    // Whether the SVG names any file by href at all, on the disk or on the network, so that
    // drawing it needs a folder.
    static bool refersToFiles(const QByteArray& xml);

    // Where the SVG stands in the private folder, as the base its references resolve against.
    QString basePath() const { return base_; }
    // What the SVG refers to that its page goes without, each in words.
    const QStringList& leftOut() const { return leftOut_; }

private:
    // Whether the file is in the private folder now.
    bool copyIn(const QString& relativePath);

    QTemporaryDir mirror_;
    QString folder_;     // the SVG's own folder, canonical
    UniqueFd folderFd_;  // the folder itself, opened once
    QString base_;
    qint64 copiedBytes_ = 0;
    QStringList leftOut_;
};

}  // namespace orvanta

// SPDX-License-Identifier: Apache-2.0
#include "dwg_converter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "system_error.h"

namespace orvanta {
namespace {

const QString kEntryPoint = QStringLiteral("orvanta-dwg.mjs");
// This path is relative to the converter folder, and checkInstalled requires both it and the entry
// point.
const QString kPackage = QStringLiteral("node_modules/@mlightcad/libredwg-web/package.json");

}  // namespace

DwgConverter::DwgConverter(DwgConverterSetup setup, DwgCache cache, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), cache_(std::move(cache))
{}

// The converters are children of this object: each kills its process group as it goes.
DwgConverter::~DwgConverter() = default;

QString DwgConverter::findNode()
{
    // nodejs is tried only when no node is on the PATH; when neither is found the empty result is
    // what checkInstalled reports as NoNode.
    for (const QString& name : {QStringLiteral("node"), QStringLiteral("nodejs")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

QString DwgConverter::converterFolder(const QString& hostDirectory)
{
    const QString named = qEnvironmentVariable("ORVANTA_DWG_CONVERTER");
    if (!named.isEmpty()) {
        return named;
    }
    const QDir host(hostDirectory);
    const QString beside = host.filePath(QStringLiteral("orvanta-dwg"));
    // The folder beside the host is taken only when the entry point is in it; the libexec path is
    // returned unchecked, leaving checkInstalled to report it.
    if (QFileInfo::exists(QDir(beside).filePath(kEntryPoint))) {
        return beside;
    }
    return QDir::cleanPath(host.filePath(QStringLiteral("../libexec/quillset/orvanta-dwg")));
}

std::optional<ConversionFault> DwgConverter::checkInstalled() const
{
    if (setup_.node.isEmpty()) {
        return ConversionFault{ConversionFaultKind::NoNode,
                               QStringLiteral("reading DWG needs the package nodejs")};
    }
    const QDir folder(setup_.folder);
    if (!QFileInfo::exists(folder.filePath(kEntryPoint)) ||
        !QFileInfo::exists(folder.filePath(kPackage))) {
        return ConversionFault{
            ConversionFaultKind::NoConverter,
            QStringLiteral("reading DWG needs the converter orvanta-dwg and its npm package "
                           "@mlightcad/libredwg-web in %1, which are not installed")
                .arg(setup_.folder)};
    }
    return std::nullopt;
}

QByteArray DwgConverter::converterVersion()
{
    // The version is computed once per object, so converter files changed while the host runs are
    // not noticed by this object.
    if (version_.isEmpty()) {
        // The converter's own code and the lock of its package: a change in either converts
        // again.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QDir folder(setup_.folder);
        // Names are sorted so the hash does not depend on directory order; a file that cannot be
        // opened is left out, its name included.
        QStringList names = folder.entryList({QStringLiteral("*.mjs")}, QDir::Files, QDir::Name);
        names << QStringLiteral("package-lock.json");
        for (const QString& name : names) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                hash.addData(name.toUtf8());
                hash.addData(&file);
            }
        }
        version_ = hash.result();
    }
    return version_;
}

void DwgConverter::convert(const QString& path, const struct stat& dwg, Done done)
{
    const auto refuse = [this, done](const ConversionFault& fault) {
        // Even a refusal goes through the event loop, so done never runs inside convert().
        QTimer::singleShot(0, this, [done, fault] { done(std::nullopt, fault); });
    };
    if (const std::optional<ConversionFault> missing = checkInstalled()) {
        return refuse(*missing);
    }
    const QString place = cache_.placeFor(dwg, converterVersion());
    // A hit also refreshes the file's time through has(), so the next trim treats it as just used.
    if (cache_.has(place)) {
        QTimer::singleShot(0, this, [done, dxf = place] { done(dxf, {}); });
        return;
    }
    // operator[] creates the entry on the first request for a place; only that first caller queues
    // work, and later callers only add their callback, which finish answers together.
    std::vector<Done>& callers = asked_[place];
    callers.push_back(std::move(done));
    if (callers.size() == 1) {
        waiting_.push_back({path, dwg, place});
        // Starting is deferred, so a burst of requests is queued before startWaiting hands the
        // work out.
        QTimer::singleShot(0, this, [this] { startWaiting(); });
    }
}

void DwgConverter::discard(const QString& dxf)
{
    // Only a file directly in the cache folder is removed; a path elsewhere, or one an open
    // document reads, stays.
    if (QFileInfo(dxf).absolutePath() == QFileInfo(cache_.folder()).absoluteFilePath() &&
        !(inUse_ && inUse_(dxf))) {
        QFile::remove(dxf);
    }
}

void DwgConverter::startWaiting()
{
    while (!waiting_.empty()) {
        // The loop stops with work still queued when every process is busy and atOnce are running;
        // a freed or ended signal calls startWaiting again.
        ConverterProcess* const converter = freeConverter();
        if (converter == nullptr) {
            return;
        }
        // The element is copied because pop_front destroys the front element.
        const Waiting next = waiting_.front();
        waiting_.pop_front();
        start(converter, next);
    }
}

ConverterProcess* DwgConverter::freeConverter()
{
    // A free process is reused before a new one is spawned, so node starts once per process rather
    // than once per drawing.
    for (ConverterProcess* converter : std::as_const(converters_)) {
        if (converter->isFree()) {
            return converter;
        }
    }
    if (converters_.size() >= setup_.atOnce) {
        return nullptr;
    }
    auto* converter = new ConverterProcess(setup_.node, QDir(setup_.folder).filePath(kEntryPoint),
                                           setup_.limits, this);
    // The connection is queued, so startWaiting runs after the process's own handling of the
    // finished drawing has returned, not inside it.
    connect(converter, &ConverterProcess::freed, this, &DwgConverter::startWaiting,
            Qt::QueuedConnection);
    connect(converter, &ConverterProcess::ended, this, [this, converter] {
        converters_.removeOne(converter);
        // deleteLater is used because this lambda runs inside the converter's own emission of
        // ended.
        converter->deleteLater();
        QTimer::singleShot(0, this, [this] { startWaiting(); });
    });
    converters_.append(converter);
    return converter;
}

void DwgConverter::start(ConverterProcess* converter, const Waiting& next)
{
    QString why;
    // A failure here answers every caller of this place through finish; the process is never given
    // the drawing, so it stays free for the next one.
    if (!cache_.prepare(&why)) {
        return finish(next.place, std::nullopt,
                      {ConversionFaultKind::CannotKeep,
                       QStringLiteral("the converted drawing cannot be kept: ") + why});
    }
    // Written under a name of its own, and named as the conversion only when whole.
    auto output =
        std::make_shared<QTemporaryFile>(QDir(cache_.folder()).filePath(DwgCache::partTemplate()));
    if (!output->open()) {
        return finish(
            next.place, std::nullopt,
            {ConversionFaultKind::CannotKeep,
             QStringLiteral("the converted drawing cannot be kept: ") + output->errorString()});
    }
    // The file is closed so the converter writes it by name; the shared pointer held by the
    // callback keeps the QTemporaryFile, and with it the part file's removal, alive until the
    // conversion ends.
    output->close();
    converter->convert(next.path, next.dwg, output->fileName(),
                       [this, output, place = next.place](const ConversionFault* fault) {
                           if (fault != nullptr) {
                               return finish(place, std::nullopt, *fault);
                           }
                           // rename within the one folder replaces whatever is at place in a
                           // single step, so the cached name never shows a half-written DXF.
                           if (::rename(QFile::encodeName(output->fileName()).constData(),
                                        QFile::encodeName(place).constData()) != 0) {
                               return finish(
                                   place, std::nullopt,
                                   {ConversionFaultKind::CannotKeep,
                                    QStringLiteral("the converted drawing cannot be kept: ") +
                                        systemErrorText(errno)});
                           }
                           output->setAutoRemove(false);
                           // Callers are answered before the trim, and the trim keeps this place
                           // even when no document has it open yet.
                           finish(place, place, {});
                           cache_.trim([this, place](const QString& kept) {
                               return kept == place || (inUse_ && inUse_(kept));
                           });
                       });
}

void DwgConverter::finish(const QString& place, const std::optional<QString>& dxf,
                          const ConversionFault& fault)
{
    // When a place has no entry, its callers were already answered and nothing is done.
    const auto asked = asked_.find(place);
    if (asked == asked_.end()) {
        return;
    }
    // The list is moved out and erased before any callback runs, so a callback that asks for the
    // same drawing again starts a fresh entry instead of joining this one.
    std::vector<Done> callers = std::move(asked->second);
    asked_.erase(asked);
    for (const Done& done : callers) {
        done(dxf, fault);
    }
}

}  // namespace orvanta

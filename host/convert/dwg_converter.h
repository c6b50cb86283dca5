// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include "convert/conversion_fault.h"
#include "convert/converter_process.h"
#include "convert/dwg_cache.h"

namespace orvanta {

// What the DWG converter runs with and under.
struct DwgConverterSetup {
    QString node;    // the node program; empty where there is none
    QString folder;  // where orvanta-dwg.mjs and its package are
    ConverterLimits limits;
    int atOnce = 2;  // conversions running side by side, each in a process of its own
};

// Converts DWG drawings to DXF with orvanta-dwg, a separate program run by node, in processes
// kept for the drawings that follow (ConverterProcess), under memory, processor, wall-clock and
// output limits. The DXF goes straight to a file of the cache and is read by a renderer, never
// by this process. A drawing converted before, unchanged, is not converted again; callers asking
// for a drawing being converted wait for the same conversion. Callbacks run on this object's
// thread, never inside convert().
class DwgConverter : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<QString> dxf, const ConversionFault& fault)>;

    DwgConverter(DwgConverterSetup setup, DwgCache cache, QObject* parent = nullptr);
    ~DwgConverter() override;

    // The DXF of the DWG at path, of this status (dwgFileStatus), from the cache or converted
    // now. The converter reads the file only while it is still this one, so the file whose
    // identity names the conversion is the one converted.
    void convert(const QString& path, const struct stat& dwg, Done done);
    // A kept conversion that could not be read goes, unless an open document reads it.
    void discard(const QString& dxf);
    // Says which cached conversions open documents still read, so that trimming keeps them.
    void setInUse(std::function<bool(const QString& dxf)> inUse) { inUse_ = std::move(inUse); }

    // Where node is found on the PATH, and where the converter's folder is: ORVANTA_DWG_CONVERTER
    // when set, else beside the host's executable, else in the libexec folder of its
    // installation.
    static QString findNode();
    static QString converterFolder(const QString& hostDirectory);

private:
    struct Waiting {
        QString path;
        struct stat dwg;  // the file as it was looked at: the converter reads only that one
        QString place;
    };

    std::optional<ConversionFault> checkInstalled() const;
    QByteArray converterVersion();
    void start(ConverterProcess* converter, const Waiting& next);
    ConverterProcess* freeConverter();
    void finish(const QString& place, const std::optional<QString>& dxf,
                const ConversionFault& fault);
    void startWaiting();

    DwgConverterSetup setup_;
    DwgCache cache_;
    QByteArray version_;
    std::function<bool(const QString&)> inUse_;
    std::map<QString, std::vector<Done>> asked_;  // by place: every caller of a conversion
    std::deque<Waiting> waiting_;
    QList<ConverterProcess*> converters_;  // children of this object, each a process
};

}  // namespace orvanta

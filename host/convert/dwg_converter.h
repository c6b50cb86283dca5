// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "convert/dwg_cache.h"
#include "unique_fd.h"

namespace orvanta {

// What the DWG converter runs with and under.
struct DwgConverterSetup {
    QString node;                            // the node program; empty where there is none
    QString folder;                          // where orvanta-dwg.mjs and its package are
    qint64 dataBytes = qint64(4) << 30;      // RLIMIT_DATA: node's heap and WebAssembly memory
    qint64 outputBytes = qint64(256) << 20;  // the DXF's size, as far as the host reads DXF
    int cpuSeconds = 120;                    // processor time of one conversion
    int timeoutSeconds = 120;                // wall-clock time of one conversion
    int atOnce = 2;                          // conversions running side by side
};

// Why a DWG was not converted. The words go to people.
enum class ConversionFaultKind {
    NoNode,        // node is not installed
    NoConverter,   // the converter or its package is not installed
    Refused,       // the converter read the file and refused it (damaged, not a DWG)
    TimedOut,      // past the wall-clock limit: its process group was ended
    OutOfCpuTime,  // past the processor time limit
    TooLarge,      // its DXF would be larger than the host reads
    Crashed,       // it ran out of memory, ended by a signal or failed otherwise
    CannotKeep,    // the conversion could not be written to the cache
    HostEnding,
};
struct ConversionFault {
    ConversionFaultKind kind = ConversionFaultKind::Refused;
    QString words;
};

// Converts DWG drawings to DXF with orvanta-dwg, a separate program run by node, one process a
// drawing in a process group of its own, under memory, processor, wall-clock and output limits.
// Its output goes straight to a file of the cache and is read by a renderer, never by this
// process. A drawing converted before, unchanged, is not converted again; callers asking for a
// drawing being converted wait for the same conversion. Callbacks run on this object's thread,
// never inside convert().
class DwgConverter : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<QString> dxf, const ConversionFault& fault)>;

    DwgConverter(DwgConverterSetup setup, DwgCache cache, QObject* parent = nullptr);
    ~DwgConverter() override;

    // The DXF of the DWG at path, from the cache or converted now.
    void convert(const QString& path, Done done);
    // Says which cached conversions open documents still read, so that trimming keeps them.
    void setInUse(std::function<bool(const QString& dxf)> inUse) { inUse_ = std::move(inUse); }

    // Where node is found on the PATH, and where the converter's folder is: ORVANTA_DWG_CONVERTER
    // when set, else beside the host's executable, else in the libexec folder of its
    // installation.
    static QString findNode();
    static QString converterFolder(const QString& hostDirectory);

private:
    struct Running;
    struct Waiting {
        std::shared_ptr<UniqueFd> dwg;  // the file, open: what was looked at is what is read
        QString place;
    };

    std::optional<ConversionFault> checkInstalled() const;
    QByteArray converterVersion();
    void start(const Waiting& next);
    void finished(Running* running, int exitCode, bool crashed);
    void finish(const QString& place, const std::optional<QString>& dxf,
                const ConversionFault& fault);
    void startWaiting();

    DwgConverterSetup setup_;
    DwgCache cache_;
    QByteArray version_;
    std::function<bool(const QString&)> inUse_;
    std::map<QString, std::vector<Done>> asked_;  // by place: every caller of a conversion
    std::deque<Waiting> waiting_;
    std::vector<std::unique_ptr<Running>> running_;
};

}  // namespace orvanta

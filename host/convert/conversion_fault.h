// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace orvanta {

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
};
struct ConversionFault {
    ConversionFaultKind kind = ConversionFaultKind::Refused;
    QString words;
};

// What the converter runs under, each conversion.
struct ConverterLimits {
    qint64 dataBytes = qint64(4) << 30;      // RLIMIT_DATA: node's heap and WebAssembly memory
    qint64 outputBytes = qint64(256) << 20;  // the DXF's size, as far as the host reads DXF
    int cpuSeconds = 120;                    // processor time of one conversion
    int timeoutSeconds = 120;                // wall-clock time of one conversion
};

}  // namespace orvanta

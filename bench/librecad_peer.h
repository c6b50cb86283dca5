// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// LibreCAD's console converter, the peer the DXF benchmarks measure themselves against.

namespace quillset::bench {

// Runs `librecad dxf2pdf` with these arguments in each of the state's iterations, off screen,
// its output thrown away. A converter that is not installed, fails or runs past ten minutes
// skips the benchmark with the reason.
inline void runLibreCadConverter(benchmark::State& state, const QStringList& arguments)
{
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    if (librecad.isEmpty()) {
        state.SkipWithError("librecad is not installed (scripts/install-deps.sh peers)");
        return;
    }
    for (auto _ : state) {
        QProcess converter;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        converter.setProcessEnvironment(environment);
        converter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        converter.setStandardOutputFile(QProcess::nullDevice());
        converter.start(librecad, QStringList{QStringLiteral("dxf2pdf")} + arguments);
        if (!converter.waitForFinished(600000) || converter.exitCode() != 0) {
            state.SkipWithError("librecad dxf2pdf failed");
            return;
        }
    }
}

}  // namespace quillset::bench

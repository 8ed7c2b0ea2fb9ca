#pragma once

// The main of a benchmark that checks links without a window: an event loop for the dispatcher's
// signals, and the network library set up before the first check.

#include "checker/LinkProbe.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

inline int RunNetworkBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!InitNetworking())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once

// The main of a benchmark that drives the window: the program reads its Favorites location from
// the user's configuration, so it gets a private one, and a display that needs no screen.
// Prepare (the benchmark's shared set-up) runs once before the first benchmark.

#include "tests/support/PrivateHome.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

inline int RunWindowBenchmarks(int argc, char** argv, const std::function<void()>& Prepare) {
    mosswick::test::TPrivateHome home;
    if (!home.IsValid())
        return 2;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

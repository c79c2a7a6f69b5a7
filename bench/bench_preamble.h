#pragma once

#include "bench_common.h"
#include "bench_data_copy.h"

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

// The lines a data-set benchmark opens with: the offscreen platform unless
// one is chosen (a screen benchmark then runs without a display), the
// application object, "--runs N" and a private copy of the data set.
//   BenchPreamble<QApplication> bench(argc, argv, 20, QStringLiteral("bench-x"));
//   if (!bench.ready())
//       return 1;
template <class Application> class BenchPreamble {
    struct OffscreenUnlessChosen {
        OffscreenUnlessChosen()
        {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    };
    // First, so the platform is set before the application object exists.
    OffscreenUnlessChosen m_platform;

public:
    BenchPreamble(int &argc, char **argv, int fallbackRuns, const QString &copyPrefix)
        : app(argc, argv), runs(benchRuns(argc, argv, fallbackRuns)), copy(copyBenchDataSet(argc, argv, copyPrefix))
    {}

    // The copy is in place (otherwise a message has said why).
    bool ready() const { return copy != nullptr; }

    Application app;
    const int runs;
    const std::unique_ptr<QTemporaryDir> copy;
};

#pragma once

#include "bench_common.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <vector>

// The application of a screen benchmark: it times every event the UI thread
// handles from the top of the loop (a key press, a timer, a posted call, a
// paint), so a benchmark sees the longest time the window stops answering.
class StepTimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ == 0)
            m_clock.start();
        const bool handled = QApplication::notify(receiver, event);
        if (--m_depth == 0)
            m_steps.push_back(double(m_clock.nsecsElapsed()) / 1e6);
        return handled;
    }

    // The steps since the last call, and forgets them.
    std::vector<double> takeSteps()
    {
        std::vector<double> steps;
        steps.swap(m_steps);
        return steps;
    }

    static StepTimedApplication &instance()
    {
        return *static_cast<StepTimedApplication *>(QCoreApplication::instance());
    }

private:
    int m_depth = 0;
    QElapsedTimer m_clock;
    std::vector<double> m_steps;
};

// Runs the event loop until `done` holds (checked every millisecond) or the
// time-out passes; false on a time-out.
inline bool benchRunUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The longest of a set of steps; 0 for none.
inline double benchLongest(const std::vector<double> &steps)
{
    double longest = 0;
    for (const double step : steps)
        longest = std::max(longest, step);
    return longest;
}

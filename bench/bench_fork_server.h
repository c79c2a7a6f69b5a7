#pragma once

#include <QCoreApplication>

#include <ctime>
#include <functional>
#include <memory>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

// CPU time of the calling thread in milliseconds: what the window's thread
// spends, without the waits for another process.
inline double benchThreadMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What a benchmark's server keeps alive in its child, and its port (0 when
// it could not listen).
using BenchServerListen = std::function<std::pair<std::shared_ptr<void>, quint16>()>;

// Starts a company server for a benchmark in a child process, so that its
// work stays out of the figures: the child makes its own QCoreApplication,
// runs `listen` and serves until it is killed. Answers the child's pid (-1
// when it could not start) and sets `port` (0 when the server did not listen).
inline pid_t forkBenchServer(int argc, char **argv, quint16 *port, const BenchServerListen &listen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        QCoreApplication app(argc, argv);
        const auto [held, listening] = listen();
        if (write(fds[1], &listening, sizeof listening) != sizeof listening)
            _exit(1);
        close(fds[1]);
        if (listening != 0)
            app.exec();
        _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], port, sizeof *port) != sizeof *port)
        *port = 0;
    close(fds[0]);
    return child;
}

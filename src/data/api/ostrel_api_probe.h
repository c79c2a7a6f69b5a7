#pragma once

#include "config/ostrel_server_config.h"

#include <QFuture>
#include <QString>

namespace erp {

// Whether a typed address answers as this system's company server, checked
// before anybody signs in. Changes nothing locally.
class OstrelApiProbe {
public:
    enum class State { ready, reachable, unavailable };

    struct Result {
        State state = State::unavailable;
        QString message;
    };

    // "ApiProbeState.ready", ...
    static QString stateText(State state);

    // Fails only on faults outside the probe's own failure table.
    static QFuture<Result> check(const OstrelServerConfig &config);

    static constexpr qint64 kAnswerLimit = 64 * 1024;
};

} // namespace erp

#pragma once

#include <QString>

namespace erp {

// A second start asking the running instance to bring its window to the
// front (see InstanceActivationServer).
class InstanceActivationClient {
public:
    enum class Answer {
        Visible,    // the window was shown and is now in front
        NotVisible, // the instance is starting or closing: its window is hidden
        NoAnswer,   // nobody listens, or no valid answer came in time
    };

    // Waits at most timeoutMs, running the event loop meanwhile.
    static Answer askToRaise(const QString &serverName, int timeoutMs);
};

} // namespace erp

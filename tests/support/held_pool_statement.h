#pragma once

// Holds one statement of the read pool where it starts, on its own thread,
// until the test lets it go: a read that a slow file keeps running while
// the user goes on typing.

#include "support/event_wait.h"
#include "support/sql_activity_recorder.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace erp::test {

class HeldPoolStatement {
public:
    explicit HeldPoolStatement(SqlActivityRecorder &recorder) : m_recorder(recorder) {}
    ~HeldPoolStatement()
    {
        release();
        m_recorder.setStatementHook({});
    }
    HeldPoolStatement(const HeldPoolStatement &) = delete;
    HeldPoolStatement &operator=(const HeldPoolStatement &) = delete;

    // The next statement off the window's thread whose text holds `fragment`
    // waits where it starts until release().
    void holdNext(const QByteArray &fragment)
    {
        release();
        m_release = std::make_shared<std::promise<void>>();
        // The hook may still run on a pool thread after this object is gone.
        m_state = std::make_shared<State>();
        m_state->armed = true;
        m_recorder.setStatementHook([state = m_state, fragment, released = m_release->get_future().share()](
                                        const SqlActivityRecorder::Event &event) {
            if (event.onMainThread || !event.sql.contains(fragment) || !state->armed.exchange(false))
                return;
            state->held = true;
            released.wait_for(std::chrono::milliseconds(kGenerousWaitMs));
        });
    }
    // The statement is waiting now.
    bool isHeld() const { return m_state->held; }
    bool waitUntilHeld() const
    {
        return eventually([state = m_state] { return state->held.load(); });
    }
    // Lets the held statement (if any) run on; nothing more is held.
    void release()
    {
        m_state->armed = false;
        if (m_release) {
            m_release->set_value();
            m_release.reset();
        }
    }

private:
    struct State {
        std::atomic<bool> armed{false};
        std::atomic<bool> held{false};
    };
    SqlActivityRecorder &m_recorder;
    std::shared_ptr<std::promise<void>> m_release;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace erp::test

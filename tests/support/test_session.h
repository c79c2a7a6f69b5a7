#pragma once

#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <memory>

namespace erp::test {

// A fresh session context for one test: nobody signed in, no company loaded,
// the given secure store (an in-memory one by default) and clock (the wall
// clock by default). Nothing is shared with other tests.
inline std::unique_ptr<SessionContext> makeSession(std::shared_ptr<SecureStore> store = nullptr,
                                                   SessionContext::Clock clock = {})
{
    if (!store)
        store = std::make_shared<MemorySecureStore>();
    return std::make_unique<SessionContext>(std::move(store), std::move(clock));
}

} // namespace erp::test

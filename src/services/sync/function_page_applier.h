#pragma once

#include "services/sync/download_page_applier.h"

#include <functional>

namespace erp {

// A synchronous page applier as a DownloadPageApplier: runs the function at
// once and answers a finished future, failed with whatever it threw.
//   registry.setLoanIdentities(std::make_shared<FunctionPageApplier>(
//       [](Database &db, const auto &page, const DownloadContext &c) { LoanIdentityStore::apply(db, page, ...); }));
class FunctionPageApplier final : public DownloadPageApplier {
public:
    using Function = std::function<void(Database &, const nlohmann::ordered_json &, const DownloadContext &)>;

    explicit FunctionPageApplier(Function function) : m_function(std::move(function)) {}

    QFuture<void> apply(Database &database, const nlohmann::ordered_json &page,
                        const DownloadContext &context) override;

private:
    Function m_function;
};

} // namespace erp

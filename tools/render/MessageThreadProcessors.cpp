// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/MessageThreadProcessors.h"

#include <utility>

namespace vyre::render
{
void MessageThreadProcessors::Return::operator() (VyreProcessor* processor) const
{
    std::unique_ptr<VyreProcessor> owned (processor);
    const std::scoped_lock guard (processors->lock);
    processors->returned.push_back (std::move (owned));
    processors->changed.notify_all();
}

MessageThreadProcessors::MessageThreadProcessors (ProcessorMaker maker, size_t numWorkers)
    : makeProcessor (std::move (maker)), workersRunning (numWorkers)
{
}

MessageThreadProcessors::LentProcessor MessageThreadProcessors::make()
{
    Order order;
    std::unique_lock guard (lock);
    orders.push_back (&order);
    changed.notify_all();
    changed.wait (guard, [&order] { return order.filled; });
    if (order.error)
        std::rethrow_exception (order.error);
    return LentProcessor (order.processor.release(), Return { this });
}

void MessageThreadProcessors::workerFinished()
{
    const std::scoped_lock guard (lock);
    --workersRunning;
    changed.notify_all();
}

void MessageThreadProcessors::serveUntilWorkersFinish()
{
    std::unique_lock guard (lock);
    for (;;)
    {
        changed.wait (guard, [this] { return ! orders.empty() || ! returned.empty() || workersRunning == 0; });
        auto toDestroy = std::exchange (returned, {});
        const auto toFill = std::exchange (orders, {});
        if (toDestroy.empty() && toFill.empty())
            return; // every worker has finished and nothing is left to do
        guard.unlock();
        toDestroy.clear();
        fill (toFill);
        guard.lock();
        for (auto* order : toFill)
            order->filled = true;
        changed.notify_all();
    }
}

void MessageThreadProcessors::fill (const std::vector<Order*>& ordersToFill) const
{
    for (auto* order : ordersToFill)
    {
        try
        {
            order->processor = makeProcessor();
        }
        catch (...) // handed to the worker that asked, which reports it for its file
        {
            order->error = std::current_exception();
        }
    }
}
} // namespace vyre::render

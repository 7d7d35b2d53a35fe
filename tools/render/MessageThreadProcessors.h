// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/VyreProcessor.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vyre::render
{
/** Makes a processor with the run's state and settings. */
using ProcessorMaker = std::function<std::unique_ptr<VyreProcessor>()>;

/**
    Makes and destroys processors on the message thread for worker threads that ask for
    them, as a host does: the framework starts and stops the parameter trees' timers, which
    it allows only there, while the workers render. The message thread serves by calling
    serveUntilWorkersFinish(); each worker asks with make() and, once done, calls
    workerFinished().
*/
class MessageThreadProcessors
{
public:
    /** Hands a processor back to the message thread when it goes out of use. */
    struct Return
    {
        MessageThreadProcessors* processors;
        void operator() (VyreProcessor* processor) const;
    };
    using LentProcessor = std::unique_ptr<VyreProcessor, Return>;

    MessageThreadProcessors (ProcessorMaker makeProcessor, size_t numWorkers);

    /** From a worker: a new processor made on the message thread; throws whatever making it threw. */
    LentProcessor make();
    /** From a worker: it asks for nothing more. */
    void workerFinished();
    /** On the message thread: makes and destroys the workers' processors until every worker has finished. */
    void serveUntilWorkersFinish();

private:
    struct Order
    {
        std::unique_ptr<VyreProcessor> processor;
        std::exception_ptr error;
        bool filled = false;
    };

    void fill (const std::vector<Order*>& ordersToFill) const;

    const ProcessorMaker makeProcessor;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Order*> orders;
    std::vector<std::unique_ptr<VyreProcessor>> returned;
    size_t workersRunning;
};
} // namespace vyre::render

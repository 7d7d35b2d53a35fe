// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "tools/render/MessageThreadProcessors.h"
#include "tools/render/Renderer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vyre::render
{
/** How one file of a batch ended: its summary, or the error that stopped it (nothing was written then). */
struct BatchFileResult
{
    juce::File input;
    juce::File output;
    std::optional<RenderSummary> summary;
    std::string error;
};

/** Called from the worker threads, one call at a time, with the fraction of the whole batch done and the files finished. */
using BatchProgressCallback = std::function<void (double fractionDone, int filesFinished)>;

/**
    Renders every input of a batch into its output folder over options.jobs
    worker threads (at most one per file). Each worker takes the next file not
    yet taken and renders it on a processor of its own, made for that file, so
    that every output is exactly what a render of that file alone gives (a
    processor keeps its loudness compensation across a reset). A file that
    fails is recorded and the others go on. The thread that calls run() must be
    the message thread: it makes and destroys the processors meanwhile.
*/
class BatchRenderer
{
public:
    BatchRenderer (const RenderOptions& options, const ProcessorMaker& makeProcessor);

    /** Renders every file and returns the results in the order of the inputs. */
    std::vector<BatchFileResult> run (const BatchProgressCallback& progress);

private:
    void work (size_t worker);
    void renderOne (size_t worker, size_t file);
    void reportProgress (size_t worker, double fractionOfFile, bool fileFinished);

    const RenderOptions options;
    std::vector<BatchFileResult> results;
    std::vector<double> fractionOfCurrentFile; // per worker
    MessageThreadProcessors processors;
    std::atomic<size_t> nextFile { 0 };

    std::mutex progressLock;
    BatchProgressCallback progress;
    int filesFinished = 0;
};

/** The number of files that failed. */
int countFailures (const std::vector<BatchFileResult>& results);
} // namespace vyre::render

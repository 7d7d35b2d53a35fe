// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/BatchRenderer.h"

#include "tools/render/RenderError.h"

#include <algorithm>
#include <numeric>
#include <thread>

namespace vyre::render
{
namespace
{
    std::vector<BatchFileResult> unrenderedResults (const RenderOptions& options)
    {
        std::vector<BatchFileResult> results;
        for (const auto& input : options.batchInputs)
            results.push_back ({ input, options.batchOutputFor (input), std::nullopt, {} });
        return results;
    }

    size_t numWorkers (const RenderOptions& options)
    {
        return std::clamp<size_t> (static_cast<size_t> (options.jobs), 1, std::max<size_t> (1, options.batchInputs.size()));
    }
} // namespace

BatchRenderer::BatchRenderer (const RenderOptions& batchOptions, const ProcessorMaker& makeProcessor)
    : options (batchOptions),
      results (unrenderedResults (options)),
      fractionOfCurrentFile (numWorkers (options), 0.0),
      processors (makeProcessor, fractionOfCurrentFile.size())
{
}

std::vector<BatchFileResult> BatchRenderer::run (const BatchProgressCallback& progressCallback)
{
    progress = progressCallback;
    std::vector<std::thread> workers;
    for (size_t worker = 0; worker < fractionOfCurrentFile.size(); ++worker)
        workers.emplace_back ([this, worker] { work (worker); });
    processors.serveUntilWorkersFinish();
    for (auto& worker : workers)
        worker.join();
    return results;
}

void BatchRenderer::work (size_t worker)
{
    for (auto file = nextFile++; file < results.size(); file = nextFile++)
        renderOne (worker, file);
    processors.workerFinished();
}

void BatchRenderer::renderOne (size_t worker, size_t file)
{
    auto& result = results[file];
    auto fileOptions = options;
    fileOptions.inputFile = result.input;
    fileOptions.outputFile = result.output;

    try
    {
        Renderer renderer (fileOptions);
        const auto processor = processors.make();
        result.summary = renderer.render (*processor, options.blockSize, [this, worker] (double fraction) {
            reportProgress (worker, fraction, false);
        });
    }
    catch (const std::exception& error) // RenderError, and whatever else ends one file without ending the others
    {
        result.error = error.what();
    }
    reportProgress (worker, 0.0, true);
}

void BatchRenderer::reportProgress (size_t worker, double fractionOfFile, bool fileFinished)
{
    const std::scoped_lock lock (progressLock);
    fractionOfCurrentFile[worker] = fractionOfFile;
    if (fileFinished)
        ++filesFinished;
    if (! progress)
        return;
    const auto filesInProgress = std::accumulate (fractionOfCurrentFile.begin(), fractionOfCurrentFile.end(), 0.0);
    progress ((filesFinished + filesInProgress) / static_cast<double> (results.size()), filesFinished);
}

int countFailures (const std::vector<BatchFileResult>& results)
{
    return static_cast<int> (std::count_if (results.begin(), results.end(), [] (const auto& result) { return ! result.summary.has_value(); }));
}
} // namespace vyre::render

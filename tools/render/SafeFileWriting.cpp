// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/SafeFileWriting.h"

#include "tools/render/RenderError.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace vyre::render
{
namespace
{
    std::filesystem::path pathOf (const juce::File& file)
    {
        return std::filesystem::path (file.getFullPathName().toStdString());
    }

    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return std::filesystem::is_regular_file (pathOf (file), error);
    }

    /** The temporary files of the process's pending files; the lock also guards their creation, commit and deletion. */
    struct PendingFileRegistry
    {
        std::mutex lock;
        std::vector<juce::File> temporaryFiles;

        void add (const juce::File& file) { temporaryFiles.push_back (file); }
        void remove (const juce::File& file) { temporaryFiles.erase (std::find (temporaryFiles.begin(), temporaryFiles.end(), file)); }
    };

    // Never destroyed: a signal may arrive while the program's statics are torn down.
    PendingFileRegistry& pendingFiles()
    {
        static auto* registry = new PendingFileRegistry();
        return *registry;
    }
} // namespace

bool isSameFile (const juce::File& first, const juce::File& second)
{
    std::error_code equivalenceError, firstError, secondError;
    if (std::filesystem::equivalent (pathOf (first), pathOf (second), equivalenceError))
        return true;
    // Paths that do not exist yet can still name the same place.
    const auto firstCanonical = std::filesystem::weakly_canonical (pathOf (first), firstError);
    const auto secondCanonical = std::filesystem::weakly_canonical (pathOf (second), secondError);
    return ! firstError && ! secondError && firstCanonical == secondCanonical;
}

void checkWritableTarget (const juce::File& target, bool overwrite, const juce::String& what)
{
    const auto name = what.toStdString();
    if (target.isDirectory())
        throw RenderError (name + " " + quotedPath (target) + " is a folder");
    if (target.exists() && ! overwrite)
        throw RenderError (name + " " + quotedPath (target) + " already exists; use --force to overwrite it");
    // The finished file is moved over the target, which would replace a device or a pipe with a plain file.
    if (target.exists() && ! isRegularFile (target))
        throw RenderError (name + " " + quotedPath (target) + " is not a regular file");

    const auto folder = target.getParentDirectory();
    if (folder.existsAsFile())
        throw RenderError ("cannot write " + name + ": " + quotedPath (folder) + " is a file, not a folder");
    if (! folder.isDirectory())
        throw RenderError ("cannot write " + name + ": folder " + quotedPath (folder) + " does not exist");
}

PendingFile::PendingFile (const juce::File& targetFile, bool overwriteTarget, const juce::String& description)
    : target (targetFile), overwrite (overwriteTarget), what (description), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
    const std::scoped_lock lock (pendingFiles().lock);
    pendingFiles().add (temporary.getFile());
}

PendingFile::~PendingFile()
{
    const std::scoped_lock lock (pendingFiles().lock);
    temporary.deleteTemporaryFile(); // gone already after a commit
    pendingFiles().remove (temporary.getFile());
}

std::unique_ptr<juce::FileOutputStream> PendingFile::createStream()
{
    const std::scoped_lock lock (pendingFiles().lock);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (stream->failedToOpen())
        throw RenderError ("cannot write " + what.toStdString() + ": folder " + quotedPath (target.getParentDirectory())
                           + " is not writable (" + stream->getStatus().getErrorMessage().toStdString() + ")");
    return stream;
}

void PendingFile::write (const juce::MemoryBlock& data)
{
    auto stream = createStream();
    const auto written = stream->write (data.getData(), data.getSize());
    stream->flush();
    if (! written || ! stream->getStatus().wasOk())
        throw RenderError ("writing " + what.toStdString() + " " + quotedPath (target) + " failed");
}

void PendingFile::commit()
{
    const std::scoped_lock lock (pendingFiles().lock);
    // Checked again: the target may have appeared while the file was written.
    checkWritableTarget (target, overwrite, what);
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot move the finished " + what.toStdString() + " into place at " + quotedPath (target));
}

void abandonPendingFiles()
{
    // Taken for good: no pending file is created, committed or forgotten after this.
    pendingFiles().lock.lock();
    for (const auto& file : pendingFiles().temporaryFiles)
        file.deleteFile();
}
} // namespace vyre::render

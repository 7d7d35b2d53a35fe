// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vyre::render
{
/** True when both paths name the same file, through links and relative parts. */
bool isSameFile (const juce::File& first, const juce::File& second);

/**
    Throws RenderError unless target may be written: it is not a folder, it does
    not exist or overwrite is allowed and it is a regular file, and its folder
    exists. what names the file in the message ("output", "state file").
*/
void checkWritableTarget (const juce::File& target, bool overwrite, const juce::String& what);

/**
    A file written beside its target under a hidden temporary name and moved
    over the target only by commit(). Without a commit the temporary file is
    deleted and the target is never touched. Every pending file of the process
    is known to abandonPendingFiles().
*/
class PendingFile
{
public:
    /** Picks the temporary name; creates nothing yet. */
    PendingFile (const juce::File& target, bool overwrite, const juce::String& what);
    /** Deletes the temporary file unless it was committed. */
    ~PendingFile();

    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;

    /** Opens the temporary file for writing; throws RenderError when the folder is not writable. */
    std::unique_ptr<juce::FileOutputStream> createStream();
    /** Writes all of data into the temporary file; throws RenderError when that fails. */
    void write (const juce::MemoryBlock& data);
    /** The temporary file being written. */
    const juce::File& getTemporaryFile() const noexcept { return temporary.getFile(); }
    /** Moves the finished temporary file over the target; throws RenderError on failure. */
    void commit();

private:
    juce::File target;
    bool overwrite;
    juce::String what;
    juce::TemporaryFile temporary;
};

/**
    Deletes the temporary file of every PendingFile not yet committed and blocks
    every commit from then on; safe to call from any thread while others write.
    For a program that is about to end at once (on a signal): nothing unfinished
    is left behind, and a target is either untouched or completely replaced.
*/
void abandonPendingFiles();
} // namespace vyre::render

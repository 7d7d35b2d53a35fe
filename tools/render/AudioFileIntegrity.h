// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vyre::render
{
/** What an audio file really holds, beside what its header announces. */
struct AudioFileContents
{
    /** Sample frames the header announces. */
    juce::int64 announcedFrames = 0;
    /** Sample frames that are actually there (and, for FLAC, decode cleanly). */
    juce::int64 presentFrames = 0;
    /** Why the audio cannot be trusted (a damaged FLAC frame, a wrong checksum); empty when it can. */
    juce::String damage;

    /** The file holds less audio than its header announces. */
    bool isTruncated() const { return presentFrames < announcedFrames; }
};

/**
    Looks past the header, which the framework's readers trust: a reader pads a
    WAV or AIFF file whose data was cut short with silence, and a FLAC reader
    turns missing or damaged frames into silence. This maps the data of a WAV or
    AIFF file and decodes a FLAC file completely, checking its frame and MD5
    checksums. reader is the file's reader, format the format that made it.
*/
AudioFileContents inspectAudioFile (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader);
} // namespace vyre::render

// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/AudioFileIntegrity.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace vyre::render
{
namespace
{
    /** Sample frames whose bytes lie inside the file: mapping the data clips it to the file's end. */
    juce::int64 framesInsideFile (const juce::File& file, juce::AudioFormat& format)
    {
        const std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
        if (mapped == nullptr || ! mapped->mapEntireFile())
            return 0; // the data starts beyond the end of the file
        return mapped->getMappedSection().getEnd();
    }

    struct FlacScan
    {
        juce::int64 decodedFrames = 0;
        juce::String firstError;
    };

    juce::String describe (FLAC__StreamDecoderErrorStatus status)
    {
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            return "a FLAC frame fails its checksum";
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER)
            return "a FLAC frame header is corrupt";
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC)
            return "the FLAC stream holds bytes that are not FLAC frames";
        return "the FLAC stream cannot be parsed";
    }

    FLAC__StreamDecoderWriteStatus countFrames (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* scan)
    {
        static_cast<FlacScan*> (scan)->decodedFrames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* scan)
    {
        auto& firstError = static_cast<FlacScan*> (scan)->firstError;
        if (firstError.isEmpty())
            firstError = describe (status);
    }

    AudioFileContents decodeFlac (const juce::File& file, juce::int64 announcedFrames)
    {
        AudioFileContents contents;
        contents.announcedFrames = announcedFrames;

        const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                                       &FLAC__stream_decoder_delete);
        if (decoder == nullptr)
        {
            contents.damage = "the FLAC decoder could not be created";
            return contents;
        }

        FlacScan scan;
        FLAC__stream_decoder_set_md5_checking (decoder.get(), true);
        if (FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFrames, nullptr, noteError, &scan)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        {
            contents.damage = "the file cannot be opened for decoding";
            return contents;
        }

        const auto decodedToTheEnd = FLAC__stream_decoder_process_until_end_of_stream (decoder.get()) != 0;
        const auto checksumMatches = FLAC__stream_decoder_finish (decoder.get()) != 0;

        contents.presentFrames = scan.decodedFrames;
        if (scan.firstError.isNotEmpty())
            contents.damage = scan.firstError;
        else if (! decodedToTheEnd)
            contents.damage = "the FLAC stream cannot be decoded to its end";
        else if (! checksumMatches)
            contents.damage = "the decoded audio does not match the file's MD5 signature";
        return contents;
    }
} // namespace

AudioFileContents inspectAudioFile (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader)
{
    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
        return decodeFlac (file, reader.lengthInSamples);

    AudioFileContents contents;
    contents.announcedFrames = reader.lengthInSamples;
    contents.presentFrames = reader.lengthInSamples > 0 ? framesInsideFile (file, format) : 0;
    return contents;
}
} // namespace vyre::render

// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "plugin/StatePersistence.h"
#include "support/ProcessorDriving.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;

// Tests saving and restoring the processor's two parameter trees through the state block. The
// block holds a magic word, a little-endian length, a single-line XML document and a terminating
// zero byte. Helpers list all 70 parameter objects in a fixed order, public tree first and then
// internal, so raw-value vectors taken from different processors line up by index. Most tests move
// every parameter off its default, save or build a block, restore it into a processor and compare
// raw values, while some call vyre::state::restore directly to check its result code. Where the
// internal copy of the micro-pitch macro matters, one block is processed first so it follows the
// public value.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// Four bytes of magic and four of length come before the document text, and one zero byte follows
// it, so the text length is the block size minus 9.
constexpr int headerBytes = 8;
// 65 internal plus 5 public objects make the 70 that allParameters returns, because the macro is
// counted in both trees.
constexpr int numInternalParameters = 65;
constexpr int numPublicParameters = 5;
// Far below the finest step of any parameter, yet above the rounding of a large value's float.
constexpr float valueTolerance = 1.0e-4f;
constexpr float relativeValueTolerance = 1.0e-6f;

float toleranceFor (float expected)
{
    // An absolute floor plus a share of the magnitude: for 5216 the tolerance is 1e-4 + 0.005216,
    // about 0.0053, and for 0 it is just 1e-4.
    return valueTolerance + relativeValueTolerance * std::abs (expected);
}

// Pairs a parameter object with the tree it is read through, so the same id can be read from
// either tree.
struct ParameterRef
{
    juce::AudioProcessorValueTreeState* tree;
    juce::RangedAudioParameter* parameter;

    // Reads the current plain value, not the normalised one, by id from the paired tree.
    float raw() const { return tree->getRawParameterValue (parameter->paramID)->load(); }
};

std::vector<ParameterRef> parametersOf (juce::AudioProcessorValueTreeState& tree)
{
    std::vector<ParameterRef> result;
    // Takes the parameters from the processor the tree is attached to, in that processor's own
    // order, so two processors of the same type give matching indices.
    for (auto* parameter : tree.processor.getParameters())
        result.push_back ({ &tree, dynamic_cast<juce::RangedAudioParameter*> (parameter) });
    return result;
}

// Public tree first, then the internal tree: 70 objects, the macro twice.
std::vector<ParameterRef> allParameters (VyreProcessor& processor)
{
    auto result = parametersOf (processor.getPublicParameters());
    const auto internal = parametersOf (processor.getInternalParameters());
    result.insert (result.end(), internal.begin(), internal.end());
    return result;
}

std::vector<float> rawValues (VyreProcessor& processor)
{
    std::vector<float> values;
    for (const auto& ref : allParameters (processor))
        values.push_back (ref.raw());
    return values;
}

float publicRaw (VyreProcessor& processor, const char* parameterId)
{
    return processor.getPublicParameters().getRawParameterValue (parameterId)->load();
}

float internalRaw (VyreProcessor& processor, const char* parameterId)
{
    return processor.getInternalParameters().getRawParameterValue (parameterId)->load();
}

std::vector<float> defaultValues()
{
    // A new processor on each call, so the defaults never pick up state changed in the caller's
    // processor.
    VyreProcessor fresh;
    return rawValues (fresh);
}

using vyre::test::setParameter;

// Every parameter object at its own value, away from its default; variant 1 walks the slots backwards.
void setDistinctNonDefaultValues (VyreProcessor& processor, int variant = 0)
{
    const auto defaults = defaultValues();
    const auto parameters = allParameters (processor);
    const auto count = parameters.size();
    for (size_t i = 0; i < count; ++i)
    {
        auto& parameter = *parameters[i].parameter;
        // Variant 0 gives slots 1 to 70 and variant 1 gives 70 down to 1; since 2i never equals
        // 69, every index gets a different slot in the two variants.
        const auto slot = variant == 0 ? i + 1 : count - i;
        // With 70 objects the width is 1/71, so slot 1 is about 0.0141 and slot 70 about 0.986,
        // never exactly 0 or 1.
        const auto slotWidth = 1.0f / static_cast<float> (count + 1);
        auto normalised = static_cast<float> (slot) * slotWidth;
        // A boolean has only two values, so it takes the one opposite its default, which is a full
        // unit away and never needs the nudge below.
        if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
            normalised = 1.0f - parameter.getDefaultValue();
        // A slot closer to the default than half a width is moved half a width up, keeping the
        // value clearly apart from the default.
        if (std::abs (normalised - parameter.getDefaultValue()) < 0.5f * slotWidth)
            normalised += 0.5f * slotWidth;
        parameter.setValueNotifyingHost (normalised);
        // Checks in plain units that the value left its default by more than 1e-3. A failed ASSERT
        // only leaves this helper, not the calling test.
        ASSERT_GT (std::abs (parameters[i].raw() - defaults[i]), 10.0f * valueTolerance) << parameter.paramID;
    }
}

juce::MemoryBlock save (VyreProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (VyreProcessor& processor, const juce::MemoryBlock& block)
{
    // The size is narrowed to int because setStateInformation takes an int.
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock blockOf (const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    // Uses JUCE's binary XML framing, the layout the processor's own save is checked against, so
    // hand-built documents reach the loader in the same form as a saved state.
    juce::AudioProcessor::copyXmlToBinary (document, block);
    return block;
}

juce::MemoryBlock blockOf (const juce::String& documentText)
{
    return blockOf (*juce::parseXML (documentText));
}

// The document read straight from the bytes, without the loader.
std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    // Skips the eight header bytes and leaves out the trailing zero byte.
    return juce::parseXML (juce::String::fromUTF8 (bytes + headerBytes, static_cast<int> (block.getSize()) - headerBytes - 1));
}

juce::XmlElement* addEntry (juce::XmlElement& parent, const juce::String& parameterId, double value)
{
    auto* entry = parent.createNewChildElement ("PARAM");
    entry->setAttribute ("id", parameterId);
    entry->setAttribute ("value", value);
    return entry;
}

const juce::XmlElement* findEntry (const juce::XmlElement& parent, const juce::String& parameterId)
{
    // Returns the first child whose id attribute matches, or nullptr when none does.
    return parent.getChildByAttribute ("id", parameterId);
}

void expectValuesNear (const std::vector<float>& actual, const std::vector<float>& expected, VyreProcessor& processor)
{
    const auto parameters = allParameters (processor);
    // Both vectors come from allParameters, so equal sizes mean index i names the same parameter
    // in each.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], toleranceFor (expected[i])) << parameters[i].parameter->paramID;
}

void processOneBlock (VyreProcessor& processor)
{
    // Low-level noise on two channels, one block long.
    auto buffer = vyre::test::makeNoise (2, blockSize, 0.1f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

TEST (StatePersistence, FreshSaveIsTheXmlBlockWithBothTreesAtTheirDefaults)
{
    VyreProcessor processor;
    const auto block = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();

    // Room for the header, the terminator and at least one byte of text.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The length field counts the text bytes only, leaving out the header and the terminator.
    EXPECT_EQ (static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4)), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes) + headerBytes, static_cast<int> (size) - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\""));
    // The document is written on one line, with no carriage returns or newlines.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto document = documentOf (block);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "Parameters");
    ASSERT_EQ (document->getNumChildElements(), numPublicParameters + 1);

    // InternalParameters is the last child, after the five public entries.
    const auto* internal = document->getChildElement (numPublicParameters);
    EXPECT_EQ (internal->getTagName(), "InternalParameters");
    EXPECT_EQ (internal->getNumChildElements(), numInternalParameters);

    const auto defaults = allParameters (processor);
    std::set<juce::String> publicIds, internalIds;
    for (const auto& ref : defaults)
    {
        // Each object is looked up in the element for its own tree, so the macro is found once at
        // the top level and once inside InternalParameters.
        auto* parent = ref.tree == &processor.getPublicParameters() ? document.get() : internal;
        const auto* entry = findEntry (*parent, ref.parameter->paramID);
        ASSERT_NE (entry, nullptr) << ref.parameter->paramID;
        EXPECT_EQ (entry->getTagName(), "PARAM");
        EXPECT_NEAR (static_cast<float> (entry->getDoubleAttribute ("value")), ref.raw(), valueTolerance) << ref.parameter->paramID;
        (parent == internal ? internalIds : publicIds).insert (ref.parameter->paramID);
    }
    // The set sizes show that no id repeats within a tree.
    EXPECT_EQ (publicIds.size(), static_cast<size_t> (numPublicParameters));
    EXPECT_EQ (internalIds.size(), static_cast<size_t> (numInternalParameters));
    EXPECT_EQ (findEntry (*document, id::microPitchMacro)->getDoubleAttribute ("value"), 20.0);
    EXPECT_EQ (findEntry (*internal, id::axGeneratorMode)->getDoubleAttribute ("value"), 1.0);
    EXPECT_EQ (findEntry (*internal, id::lowShelfGainDb)->getDoubleAttribute ("value"), -18.0);
}

TEST (StatePersistence, EveryParameterSurvivesARoundTripIntoAFreshProcessor)
{
    VyreProcessor source;
    setDistinctNonDefaultValues (source);
    const auto block = save (source);

    VyreProcessor restored;
    restore (restored, block);
    const auto expected = rawValues (source);
    const auto actual = rawValues (restored);
    const auto parameters = allParameters (restored);
    // numParameters + 1 is 70, because the macro appears in both trees.
    ASSERT_EQ (actual.size(), static_cast<size_t> (vyre::numParameters + 1));
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_FLOAT_EQ (actual[i], expected[i]) << parameters[i].parameter->paramID;

    // Byte equality of the re-saved block shows the restore neither loses nor adds anything.
    EXPECT_EQ (save (restored), block) << "the restored processor saves the same block";
}

TEST (StatePersistence, OlderSingleListIsSplitIntoBothTrees)
{
    VyreProcessor source;
    setDistinctNonDefaultValues (source);
    // Bypass is forced off so the restored processor has it off when its block is processed below.
    setParameter (source, id::bypass, 0.0f);

    // A flat list with no InternalParameters element that names each id once: 69 entries, with the
    // internal macro left out.
    juce::XmlElement document ("Parameters");
    for (const auto& ref : allParameters (source))
        if (! (ref.tree == &source.getInternalParameters() && ref.parameter->paramID == id::microPitchMacro))
            addEntry (document, ref.parameter->paramID, ref.raw());
    ASSERT_EQ (document.getNumChildElements(), vyre::numParameters);

    VyreProcessor restored;
    restore (restored, blockOf (document));

    const auto sourceParameters = allParameters (source);
    const auto restoredParameters = allParameters (restored);
    for (size_t i = 0; i < restoredParameters.size(); ++i)
    {
        const auto& ref = restoredParameters[i];
        if (ref.tree == &restored.getInternalParameters() && ref.parameter->paramID == id::microPitchMacro)
            continue;
        // Ids from the flat list land in whichever tree owns them, at the source's values.
        EXPECT_NEAR (ref.raw(), sourceParameters[i].raw(), valueTolerance) << ref.parameter->paramID;
    }

    // Before any processing, the internal macro keeps its default of 20 because the list names
    // only the public one.
    EXPECT_FLOAT_EQ (internalRaw (restored, id::microPitchMacro), 20.0f) << "the list names the macro once, for the public tree";
    restored.prepareToPlay (sampleRate, blockSize);
    processOneBlock (restored);
    // After one block, the internal macro matches the public macro restored from the list.
    EXPECT_FLOAT_EQ (internalRaw (restored, id::microPitchMacro), publicRaw (source, id::microPitchMacro));

    // The next save is written in the two-tree form again.
    const auto saved = documentOf (save (restored));
    EXPECT_EQ (saved->getNumChildElements(), numPublicParameters + 1);
    EXPECT_EQ (saved->getChildByName ("InternalParameters")->getNumChildElements(), numInternalParameters);
}

TEST (StatePersistence, FormerDryEnabledSwitchBecomesWetOnlyWithTheOppositeSense)
{
    struct Case
    {
        const char* dryEnabled;
        float wetOnly;
    };

    // The old switch is inverted: "1" gives wetOnly 0, while "0" and "0.25" both give 1.
    for (const auto& c : { Case { "1", 0.0f }, Case { "0", 1.0f }, Case { "0.25", 1.0f } })
    {
        SCOPED_TRACE (c.dryEnabled);
        VyreProcessor processor;
        setDistinctNonDefaultValues (processor);
        // wetOnly starts at the opposite of the expected result, so a passing case shows the
        // restore changed it.
        setParameter (processor, id::wetOnly, 1.0f - c.wetOnly);

        restore (processor, blockOf (juce::String (R"(<Parameters><PARAM id="dryEnabled" value=")") + c.dryEnabled + R"("/></Parameters>)"));

        // Every parameter the document does not name goes back to its default, not to the values
        // set above.
        auto expected = defaultValues();
        const auto parameters = allParameters (processor);
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].parameter->paramID == id::wetOnly)
                expected[i] = c.wetOnly;
        expectValuesNear (rawValues (processor), expected, processor);
    }

    VyreProcessor fresh;
    restore (fresh, blockOf (R"(<Parameters><PARAM id="dryEnabled" value="1"/></Parameters>)"));
    const auto saved = documentOf (save (fresh));
    auto entries = 0;
    // Both the top level and the internal element are scanned.
    for (const auto* tree : { saved.get(), saved->getChildByName ("InternalParameters") })
        for (const auto* entry : tree->getChildWithTagNameIterator ("PARAM"))
        {
            EXPECT_TRUE (entry->hasAttribute ("value")) << entry->getStringAttribute ("id") << " is saved with its value even when it stayed at its default";
            ++entries;
        }
    // All 70 entries are written, although the restored document named only one.
    EXPECT_EQ (entries, vyre::numParameters + 1);
}

TEST (StatePersistence, EntryValuesAreLimitedToTheirParametersRange)
{
    struct Case
    {
        const char* parameterId;
        const char* savedValue;
        float restored;
    };

    // Out-of-range, infinite and NaN values are held to each parameter's range: 5 becomes 1, -100
    // becomes -12, inf and -inf become +18 and -18, 9 becomes 4, and 0.7 on a boolean becomes 1.
    // NaN gives -18 and 5216 for the last two.
    const Case cases[] {
        { id::vyreAmount, "5", 1.0f },
        { id::outputTrimDb, "-100", -12.0f },
        { id::eq1GainDb, "inf", 18.0f },
        { id::eq2GainDb, "-inf", -18.0f },
        { id::axGeneratorMode, "9", 4.0f },
        { id::wetOnly, "0.7", 1.0f },
        { id::lowShelfGainDb, "nan", -18.0f },
        { id::eq2FreqHz, "nan", 5216.0f },
    };

    juce::String document { "<Parameters>" };
    juce::String internal { "<InternalParameters>" };
    for (const auto& c : cases)
    {
        const auto entry = juce::String (R"(<PARAM id=")") + c.parameterId + R"(" value=")" + c.savedValue + R"("/>)";
        (vyre::isPublicParameterId (c.parameterId) ? document : internal) += entry;
    }
    document += internal + "</InternalParameters></Parameters>";

    VyreProcessor processor;
    // Parameters not named in the document go back to their defaults, and only the named ones are
    // checked.
    setDistinctNonDefaultValues (processor);
    restore (processor, blockOf (document));

    for (const auto& c : cases)
    {
        const auto* tree = vyre::isPublicParameterId (c.parameterId) ? &processor.getPublicParameters() : &processor.getInternalParameters();
        EXPECT_NEAR (tree->getRawParameterValue (c.parameterId)->load(), c.restored, toleranceFor (c.restored)) << c.parameterId << " " << c.savedValue;
    }
}

TEST (StatePersistence, RepeatedAttributeIsSavedAsTheValueThatWasRestored)
{
    VyreProcessor processor;
    // The entry carries the value attribute twice, and the first one, 0.25, is what reaches the
    // parameter.
    restore (processor, blockOf (R"(<Parameters><PARAM id="vyreAmount" value="0.25" value="0.75"/></Parameters>)"));
    EXPECT_FLOAT_EQ (publicRaw (processor, id::vyreAmount), 0.25f);

    const auto saved = documentOf (save (processor));
    // The saved entry holds the value that was restored, not the repeated attribute.
    EXPECT_EQ (findEntry (*saved, id::vyreAmount)->getDoubleAttribute ("value"), 0.25);
}

TEST (StatePersistence, VyreAmountInsideTheInternalTreeDoesNotReachTheAmount)
{
    VyreProcessor processor;
    setDistinctNonDefaultValues (processor);
    const auto before = rawValues (processor);

    auto document = documentOf (save (processor));
    // A public id placed in the internal element. Since the rest of the document is the saved
    // state, unchanged values show the 0.9 never reached vyreAmount.
    addEntry (*document->getChildByName ("InternalParameters"), id::vyreAmount, 0.9);
    restore (processor, blockOf (*document));

    expectValuesNear (rawValues (processor), before, processor);
}

TEST (StatePersistence, EntriesNamingNoParameterAreCarriedIntoTheNextSave)
{
    VyreProcessor processor;
    auto document = documentOf (save (processor));
    // An unknown id at the top level, another in the internal element, and a public id misplaced
    // in the internal element.
    addEntry (*document, "futureKnob", 3.0);
    addEntry (*document->getChildByName ("InternalParameters"), "retiredSetting", 7.5);
    addEntry (*document->getChildByName ("InternalParameters"), id::vyreAmount, 0.9);
    const auto defaults = rawValues (processor);

    restore (processor, blockOf (*document));
    // None of the three entries moves any parameter away from its default.
    expectValuesNear (rawValues (processor), defaults, processor);

    VyreProcessor reloaded;
    // Passing the state through a second processor shows the carried entries survive more than one
    // save and restore.
    restore (reloaded, save (processor));
    const auto saved = documentOf (save (reloaded));
    const auto* internal = saved->getChildByName ("InternalParameters");
    ASSERT_NE (internal, nullptr);

    EXPECT_EQ (findEntry (*saved, "futureKnob"), nullptr) << "an unknown id goes to the internal tree";
    const std::initializer_list<std::pair<const char*, double>> carried { { "futureKnob", 3.0 }, { "retiredSetting", 7.5 }, { id::vyreAmount, 0.9 } };
    for (const auto& [unknownId, value] : carried)
    {
        const auto* entry = findEntry (*internal, unknownId);
        ASSERT_NE (entry, nullptr) << unknownId;
        EXPECT_EQ (entry->getDoubleAttribute ("value"), value) << unknownId;
    }
    // The three carried entries are extra children beside the 65 real ones.
    EXPECT_EQ (internal->getNumChildElements(), numInternalParameters + 3);
}

juce::MemoryBlock makeBlock (juce::uint32 magic, juce::uint32 length, const std::string& text, bool terminated = true)
{
    juce::MemoryOutputStream out;
    // MemoryOutputStream writes ints little-endian, matching the length field the loader reads.
    out.writeInt (static_cast<int> (magic));
    // The length may differ from text.size() on purpose, to exercise the loader's checks.
    out.writeInt (static_cast<int> (length));
    out.write (text.data(), text.size());
    if (terminated)
        out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock framed (const std::string& text)
{
    constexpr juce::uint32 magic = 0x21324356;
    return makeBlock (magic, static_cast<juce::uint32> (text.size()), text);
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t count)
{
    // Copies the first count bytes, and count must not exceed the block's size.
    return { block.getData(), count };
}

TEST (StatePersistence, BlocksThatAreNotSavedStatesChangeNothing)
{
    constexpr juce::uint32 magic = 0x21324356;
    // The largest length that is still positive as a signed 32-bit int.
    constexpr juce::uint32 longestSignedLength = 0x7fffffff;
    constexpr float savedAmount = 0.75f;
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?><Parameters><PARAM id="vyreAmount" value="0.75"/></Parameters>)";
    const auto documentLength = static_cast<juce::uint32> (document.size());
    const auto valid = framed (document);

    using Result = vyre::state::RestoreResult;

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        Result result;
    };

    // Short or badly framed blocks give notASavedBlock, and so does a length of 0 or one that is
    // negative as a signed int (0xffffffff, 0x80000000). A length past the end is cut to the bytes
    // present and still restores when those hold a whole document. Text that is cut short, starts
    // with a zero byte or is not XML gives notXml. Processing instructions, bad UTF-8 and a root
    // other than Parameters, compared case-sensitively, each have their own result.
    const std::vector<Case> cases {
        { "valid block", valid, Result::restored },
        { "no bytes", {}, Result::notASavedBlock },
        { "eight bytes", firstBytes (valid, 8), Result::notASavedBlock },
        { "magic only", firstBytes (valid, 4), Result::notASavedBlock },
        { "wrong magic", makeBlock (0x21334356, documentLength, document), Result::notASavedBlock },
        { "zero length", makeBlock (magic, 0, document), Result::notASavedBlock },
        { "negative length", makeBlock (magic, 0xffffffff, document), Result::notASavedBlock },
        { "most negative length", makeBlock (magic, 0x80000000, document), Result::notASavedBlock },
        { "over-long length cut to a block that holds the document", makeBlock (magic, longestSignedLength, document, false), Result::restored },
        { "over-long length cut inside the document", firstBytes (makeBlock (magic, longestSignedLength, document), 8 + document.size() - 20), Result::notXml },
        { "length shorter than the document", makeBlock (magic, documentLength / 2, document), Result::notXml },
        { "text starting with a zero byte", makeBlock (magic, documentLength, std::string (1, '\0') + document), Result::notXml },
        { "text that is not xml", framed ("hello world"), Result::notXml },
        { "processing instruction inside the document", framed (R"(<Parameters><PARAM id="vyreAmount" value="0.75"/><?pi?>text</Parameters>)"), Result::processingInstruction },
        { "multi-byte characters", framed (R"(<Parameters><PARAM id="vyreAmount" value="0.75"/><!-- )" "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa4" R"( --></Parameters>)"), Result::restored },
        { "text ending inside a multi-byte character", framed (document + "\xf0"), Result::textNotUtf8 },
        { "multi-byte character without its continuation", framed (R"(<Parameters><PARAM id="vyreAmount" value="0.75"/><!-- )" "\xdc\xdc" R"( --></Parameters>)"), Result::textNotUtf8 },
        { "other root tag", framed (R"(<State><PARAM id="vyreAmount" value="0.75"/></State>)"), Result::otherRoot },
        { "root tag in other case", framed (R"(<parameters><PARAM id="vyreAmount" value="0.75"/></parameters>)"), Result::otherRoot },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VyreProcessor processor;
        setDistinctNonDefaultValues (processor);
        // The block saved before the call, so the test can show that a failed restore leaves every
        // parameter untouched.
        const auto before = save (processor);

        const auto result = vyre::state::restore (processor.getPublicParameters(), processor.getInternalParameters(),
                                                  c.block.getData(), static_cast<int> (c.block.getSize()));

        EXPECT_EQ (result, c.result);
        // describe returns empty text only for a successful restore.
        EXPECT_EQ (vyre::state::describe (result).isEmpty(), result == Result::restored);
        if (c.result == Result::restored)
            EXPECT_FLOAT_EQ (publicRaw (processor, id::vyreAmount), savedAmount);
        else
            EXPECT_EQ (save (processor), before);
    }
}

TEST (StatePersistence, RestoringWhileAnotherThreadProcessesAudio)
{
    constexpr int restores = 200;
    VyreProcessor first, second;
    // Different slot orders give the two saved states different values.
    setDistinctNonDefaultValues (first, 0);
    setDistinctNonDefaultValues (second, 1);
    for (auto* state : { &first, &second })
        setParameter (*state, id::bypass, 0.0f);
    const auto states = std::array { save (first), save (second) };

    VyreProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };

    // The audio thread processes the same noise on every block and records any non-finite sample
    // until it is told to stop.
    std::thread audio ([&] {
        const auto input = vyre::test::makeNoise (2, blockSize, 0.3f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            // The buffer is refilled for each block because processing overwrites it in place.
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        allFinite.store (false);
            blocks.fetch_add (1);
        }
    });

    // Restores begin only once processing is running, so the two overlap.
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int i = 0; i < restores; ++i)
        restore (processor, states[static_cast<size_t> (i % 2)]);
    const auto blocksDuringRestores = blocks.load();
    stop.store (true);
    audio.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (blocksDuringRestores, 0);

    // One more block on this thread lets the internal macro catch up with the public one.
    processOneBlock (processor);
    auto expected = rawValues (second);
    const auto parameters = allParameters (processor);
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].tree == &processor.getInternalParameters() && parameters[i].parameter->paramID == id::microPitchMacro)
            expected[i] = publicRaw (second, id::microPitchMacro);
    expectValuesNear (rawValues (processor), expected, processor);
}
} // namespace

/*
 * Turns a Module into the bytes of an Impulse Tracker file, built in memory. writeIt first runs
 * validate, which throws WriteError on the first rule broken; the write functions then narrow
 * values to bytes, relying on those ranges. They append to one shared Bytes buffer that starts
 * empty, so its size is also the file offset of the next byte. Values not known when their place
 * is reached, such as block offsets, pattern lengths and sample data positions, are written as
 * zero and patched later. That makes the order of the writing steps part of the format.
 */
#include "itwriter/it_writer.h"

#include <algorithm>
#include <set>

namespace itw {
namespace {

// Impulse Tracker 2.14; a compatible version of 0x200 or more selects the
// 554-byte instrument layout that holds NNA, envelopes and fade-out.
constexpr std::uint16_t trackerVersion = 0x0214;
// With flagInstruments set, the number in a pattern cell names an instrument and not a sample, so
// validate checks it against the instrument count.
constexpr std::uint16_t flagStereo = 0x01, flagInstruments = 0x04, flagLinearSlides = 0x08;
constexpr std::uint8_t orderEnd = 255;

constexpr std::size_t nameLength = 26;  // 25 characters and a NUL
constexpr std::uint8_t channelDisabled = 128;

constexpr std::uint8_t sampleFlagPresent = 0x01, sampleFlag16Bit = 0x02, sampleFlagLoop = 0x10,
                       sampleFlagSustainLoop = 0x20, sampleFlagPingPong = 0x40, sampleFlagPingPongSustain = 0x80;
constexpr std::uint8_t sampleConvertSigned = 0x01;
constexpr std::uint8_t envelopeOn = 0x01, envelopeLoop = 0x02, envelopeSustain = 0x04, envelopeFilter = 0x80;

constexpr std::uint8_t maskNote = 0x01, maskInstrument = 0x02, maskVolume = 0x04, maskEffect = 0x08;

// Little-endian output buffer. The u8, u16, u32, text and zeros calls append; the patch calls
// overwrite bytes that are already there and never grow the buffer, so the place must have been
// reserved first.
class Bytes {
public:
    void u8(unsigned v) { data.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8(v >> 8 & 0xFF); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    // Writes exactly `width` bytes: a shorter string is padded with zeros, a longer one is cut.
    // checkName keeps names below nameLength, so a name field always ends in at least one NUL.
    void text(const std::string& s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
    void zeros(std::size_t n) { data.insert(data.end(), n, 0); }
    void patch32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void patch16(std::size_t at, unsigned v)
    {
        data[at] = static_cast<std::uint8_t>(v);
        data[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::size_t size() const { return data.size(); }

    std::vector<std::uint8_t> data;
};

// The message is an ordinary argument, so callers build it even when the check passes.
void check(bool ok, const std::string& what)
{
    if (!ok)
        throw WriteError(what);
}

void checkRange(int value, int low, int high, const std::string& what)
{
    check(value >= low && value <= high,
          what + " is " + std::to_string(value) + ", outside " + std::to_string(low) + ".." + std::to_string(high));
}

void checkName(const std::string& name, const std::string& what)
{
    check(name.size() < nameLength, what + " is longer than 25 characters");
}

bool validVolumeColumn(int v)
{
    return v < 0 || (v <= 124) || (v >= 128 && v <= 212);
}

// Besides the pitches 0..119 and the named special values, 120..253 are let through and written
// unchanged.
bool validNote(int n)
{
    return n == noNote || (n >= 0 && n <= 119) || n == noteOff || n == noteCut || (n >= 120 && n <= 253);
}

// Loops are half-open and counted in frames, so the end may equal the length: for 100 frames [0,
// 100) passes and [0, 101) does not. An empty loop is refused, and so is any loop on a sample
// without data.
void checkLoop(const std::optional<SampleLoop>& loop, std::size_t length, const std::string& what)
{
    if (!loop)
        return;
    check(loop->begin < loop->end && loop->end <= length,
          what + " [" + std::to_string(loop->begin) + ", " + std::to_string(loop->end) + ") does not fit a sample of " +
              std::to_string(length) + " frames");
}

// `low` and `high` bound the node values, which differ by envelope: 0..64 for volume, -32..32 for
// pan and pitch.
void checkEnvelope(const Envelope& env, int low, int high, const std::string& what)
{
    // An envelope without nodes is valid and means "off". Returning here also keeps front() below
    // from being called on an empty list.
    if (env.nodes.empty()) {
        check(!env.loop && !env.sustain, what + " has loop points but no nodes");
        return;
    }
    check(env.nodes.size() <= maxEnvelopeNodes, what + " has more than 25 nodes");
    check(env.nodes.front().tick == 0, what + " must start at tick 0");
    for (std::size_t i = 0; i < env.nodes.size(); ++i) {
        checkRange(env.nodes[i].value, low, high, what + " node " + std::to_string(i));
        // Strictly increasing: two nodes on the same tick are refused as well.
        if (i > 0)
            check(env.nodes[i].tick > env.nodes[i - 1].tick, what + " node ticks must increase");
    }
    const int last = static_cast<int>(env.nodes.size()) - 1;
    // Loop points are node indices, both inclusive, so begin and end may name the same node. With
    // 4 nodes the highest index allowed is 3.
    for (const auto& points : {env.loop, env.sustain})
        if (points)
            check((*points)[0] >= 0 && (*points)[0] <= (*points)[1] && (*points)[1] <= last,
                  what + " loop points outside its nodes");
}

// Must pass before anything is written: later code indexes arrays and narrows integers on the
// strength of these ranges. The one limit not tested here is a pattern's packed size, which
// writePattern knows only after packing.
void validate(const Module& m)
{
    checkName(m.name, "song name");
    checkRange(m.channels, 1, maxChannels, "channel count");
    check(m.channelPan.size() <= static_cast<std::size_t>(m.channels), "more channel pans than channels");
    for (int pan : m.channelPan)
        checkRange(pan, 0, 64, "channel pan");
    checkRange(m.initialSpeed, 1, 255, "initial speed");
    checkRange(m.initialTempo, 32, 255, "initial tempo");
    checkRange(m.globalVolume, 0, 128, "global volume");
    checkRange(m.mixVolume, 0, 128, "mix volume");
    checkRange(m.separation, 0, 128, "separation");
    check(!m.orders.empty() && m.orders.size() <= 255, "the order list needs 1..255 entries");
    checkRange(static_cast<int>(m.samples.size()), 0, 99, "sample count");
    checkRange(static_cast<int>(m.instruments.size()), 0, 99, "instrument count");
    // Staying at 200 or below also keeps pattern numbers in the order list apart from orderEnd,
    // the 255 that closes it.
    checkRange(static_cast<int>(m.patterns.size()), 1, 200, "pattern count");

    for (std::uint8_t order : m.orders)
        check(order == orderSkip || order < m.patterns.size(),
              "order list names pattern " + std::to_string(order) + ", which does not exist");

    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        const Sample& s = m.samples[i];
        const std::string what = "sample " + std::to_string(i + 1);
        checkName(s.name, what + " name");
        check(s.bits == 8 || s.bits == 16, what + " must have 8 or 16 bits");
        checkRange(s.defaultVolume, 0, 64, what + " default volume");
        checkRange(s.globalVolume, 0, 64, what + " global volume");
        if (s.defaultPan)
            checkRange(*s.defaultPan, 0, 64, what + " default pan");
        check(s.c5Speed > 0 && s.c5Speed <= 9999999, what + " C-5 speed out of range");
        checkLoop(s.loop, s.pcm.size(), what + " loop");
        checkLoop(s.sustainLoop, s.pcm.size(), what + " sustain loop");
    }

    const auto sampleCount = static_cast<int>(m.samples.size());
    for (std::size_t i = 0; i < m.instruments.size(); ++i) {
        const Instrument& ins = m.instruments[i];
        const std::string what = "instrument " + std::to_string(i + 1);
        checkName(ins.name, what + " name");
        // Sample numbers count from 1 and 0 stands for no sample, hence the range 0..sampleCount
        // with the count itself included.
        checkRange(ins.sample, 0, sampleCount, what + " sample");
        for (const KeySplit& split : ins.splits) {
            checkRange(split.firstNote, 0, 119, what + " split first note");
            // The lower bound is the split's own first note, so a reversed split is refused;
            // writeInstrument's std::fill needs first <= last.
            checkRange(split.lastNote, split.firstNote, 119, what + " split last note");
            checkRange(split.sample, 0, sampleCount, what + " split sample");
        }
        checkRange(ins.fadeOut, 0, 256, what + " fade-out");
        checkRange(ins.globalVolume, 0, 128, what + " global volume");
        if (ins.defaultPan)
            checkRange(*ins.defaultPan, 0, 64, what + " default pan");
        checkRange(ins.randomVolume, 0, 100, what + " random volume");
        checkRange(ins.randomPan, 0, 64, what + " random pan");
        checkEnvelope(ins.volumeEnvelope, 0, 64, what + " volume envelope");
        checkEnvelope(ins.panEnvelope, -32, 32, what + " pan envelope");
        checkEnvelope(ins.pitchEnvelope, -32, 32, what + " pitch envelope");
    }

    const auto instrumentCount = static_cast<int>(m.instruments.size());
    for (std::size_t p = 0; p < m.patterns.size(); ++p) {
        const Pattern& pattern = m.patterns[p];
        const std::string what = "pattern " + std::to_string(p);
        checkRange(pattern.rows, minRows, maxRows, what + " rows");
        // Cells are stored with a stride of maxChannels, however few channels the module uses. The
        // size has to be right before the loop below reads cells by row and channel.
        check(pattern.cells.size() == static_cast<std::size_t>(pattern.rows) * maxChannels,
              what + " cells do not match its rows");
        for (int row = 0; row < pattern.rows; ++row)
            for (int ch = 0; ch < maxChannels; ++ch) {
                const Cell& c = pattern.at(row, ch);
                const std::string at = what + " row " + std::to_string(row) + " channel " + std::to_string(ch);
                // writePattern visits only the module's own channels, so a filled cell beyond them
                // would vanish from the file without notice. It is an error instead.
                if (ch >= m.channels) {
                    check(c.empty(), at + " lies beyond the module's channels");
                    continue;
                }
                check(validNote(c.note), at + " note " + std::to_string(c.note) + " is not a note");
                checkRange(c.instrument, 0, instrumentCount, at + " instrument");
                check(validVolumeColumn(c.volume), at + " volume column " + std::to_string(c.volume) + " is invalid");
                check(c.effect == 0 || (c.effect >= 'A' && c.effect <= 'Z'), at + " effect is not a letter A..Z");
            }
    }
}

// Always writes 82 bytes: 6 of flags, count and loop points, 25 node slots of 3 bytes, and a
// closing zero. `restValue` is the neutral level used for an envelope without nodes.
void writeEnvelope(Bytes& out, const Envelope& env, int restValue)
{
    std::uint8_t flags = 0;
    std::vector<EnvelopeNode> nodes = env.nodes;
    if (nodes.empty())  // IT keeps a flat two-node envelope even when it is off
        nodes = {{0, restValue}, {100, restValue}};
    else
        flags |= envelopeOn;
    if (env.loop)
        flags |= envelopeLoop;
    if (env.sustain)
        flags |= envelopeSustain;
    if (env.filter)
        flags |= envelopeFilter;
    out.u8(flags);
    out.u8(static_cast<unsigned>(nodes.size()));
    out.u8(env.loop ? (*env.loop)[0] : 0);
    out.u8(env.loop ? (*env.loop)[1] : 0);
    out.u8(env.sustain ? (*env.sustain)[0] : 0);
    out.u8(env.sustain ? (*env.sustain)[1] : 0);
    // All slots are written, the unused ones as zeros, because the fields after the envelope sit
    // at fixed positions.
    for (std::size_t i = 0; i < maxEnvelopeNodes; ++i) {
        const EnvelopeNode node = i < nodes.size() ? nodes[i] : EnvelopeNode{0, 0};
        // Goes through int8_t to store negative values in two's complement: -32 becomes 0xE0.
        out.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(node.value)));
        out.u16(node.tick);
    }
    out.u8(0);
}

// The block has a fixed size of 554 bytes: 64 up to the keyboard table, 240 for the table, three
// envelopes of 82 and 4 zeros. Adding or dropping a field shifts all that follows.
void writeInstrument(Bytes& out, const Instrument& ins)
{
    out.text("IMPI", 4);
    out.zeros(12);  // DOS file name
    out.u8(0);
    out.u8(static_cast<unsigned>(ins.newNoteAction));
    out.u8(static_cast<unsigned>(ins.duplicateCheck));
    out.u8(static_cast<unsigned>(ins.duplicateAction));
    out.u16(static_cast<unsigned>(ins.fadeOut));
    out.u8(0);   // pitch-pan separation
    out.u8(60);  // pitch-pan centre: C-5
    out.u8(static_cast<unsigned>(ins.globalVolume));
    // The sense of bit 7 is the reverse of the one in the sample header: here a pan of 40 is
    // written as 40 and no pan as 160.
    out.u8(ins.defaultPan ? static_cast<unsigned>(*ins.defaultPan) : 0x80 | 32);  // bit 7: pan unused
    out.u8(static_cast<unsigned>(ins.randomVolume));
    out.u8(static_cast<unsigned>(ins.randomPan));
    out.u16(trackerVersion);

    std::array<int, 120> keyboard;
    keyboard.fill(ins.sample);
    // Splits are laid over the default sample in list order, so a later one wins where they
    // overlap. With default 1, notes 48..71 on sample 2 and then 60..80 on sample 3, key 59 plays
    // 2 and key 60 plays 3. lastNote is inclusive, hence the + 1.
    for (const KeySplit& split : ins.splits)
        std::fill(keyboard.begin() + split.firstNote, keyboard.begin() + split.lastNote + 1, split.sample);
    // The instrument stores how many different samples its keys use; 0 is taken out because it is
    // not a sample.
    std::set<int> used(keyboard.begin(), keyboard.end());
    used.erase(0);
    out.u8(static_cast<unsigned>(used.size()));
    out.u8(0);
    out.text(ins.name, nameLength);
    out.u8(0);     // filter cutoff, off
    out.u8(0);     // filter resonance, off
    out.u8(0);     // MIDI channel, off
    out.u8(0xFF);  // MIDI program, none
    out.u16(0xFFFF);  // MIDI bank, none
    // Each key is a pair of note and sample. The note is the key itself, so the table never
    // transposes.
    for (int n = 0; n < 120; ++n) {
        out.u8(static_cast<unsigned>(n));
        out.u8(static_cast<unsigned>(keyboard[n]));
    }
    writeEnvelope(out, ins.volumeEnvelope, 64);
    writeEnvelope(out, ins.panEnvelope, 0);
    writeEnvelope(out, ins.pitchEnvelope, 0);
    out.zeros(4);
}

// Writes 80 bytes. Lengths and loop points are in frames, not bytes, for both 8 and 16 bits. The
// data offset lands at 0x48, where writeIt patches it, so fields before it must keep their widths.
void writeSampleHeader(Bytes& out, const Sample& s, std::uint32_t dataOffset)
{
    std::uint8_t flags = s.pcm.empty() ? 0 : sampleFlagPresent;
    if (s.bits == 16)
        flags |= sampleFlag16Bit;
    // Ping-pong is an extra bit on top of the loop bit. A 16-bit sample with data and a ping-pong
    // loop gets 0x01 + 0x02 + 0x10 + 0x40 = 0x53.
    if (s.loop)
        flags |= sampleFlagLoop | (s.loop->pingPong ? sampleFlagPingPong : 0);
    if (s.sustainLoop)
        flags |= sampleFlagSustainLoop | (s.sustainLoop->pingPong ? sampleFlagPingPongSustain : 0);
    out.text("IMPS", 4);
    out.zeros(12);
    out.u8(0);
    out.u8(static_cast<unsigned>(s.globalVolume));
    out.u8(flags);
    out.u8(static_cast<unsigned>(s.defaultVolume));
    out.text(s.name, nameLength);
    out.u8(sampleConvertSigned);
    out.u8(s.defaultPan ? 0x80 | static_cast<unsigned>(*s.defaultPan) : 32);  // bit 7: pan used
    out.u32(static_cast<std::uint32_t>(s.pcm.size()));
    out.u32(s.loop ? s.loop->begin : 0);
    out.u32(s.loop ? s.loop->end : 0);
    out.u32(s.c5Speed);
    out.u32(s.sustainLoop ? s.sustainLoop->begin : 0);
    out.u32(s.sustainLoop ? s.sustainLoop->end : 0);
    out.u32(dataOffset);
    out.zeros(4);  // vibrato speed, depth, rate, waveform
}

// Packs row by row: each non-empty cell becomes a channel byte, a mask byte and the fields the
// mask names, and a zero ends the row. Note 60 with instrument 1 on the first channel gives 0x81,
// 0x03, 60, 1. `index` serves only the error message.
void writePattern(Bytes& out, const Pattern& pattern, int channels, int index)
{
    const std::size_t start = out.size();
    out.u16(0);  // packed length, patched below
    out.u16(static_cast<unsigned>(pattern.rows));
    out.zeros(4);
    for (int row = 0; row < pattern.rows; ++row) {
        for (int ch = 0; ch < channels; ++ch) {
            const Cell& c = pattern.at(row, ch);
            if (c.empty())
                continue;
            std::uint8_t mask = 0;
            if (c.note != noNote)
                mask |= maskNote;
            if (c.instrument != 0)
                mask |= maskInstrument;
            if (c.volume >= 0)
                mask |= maskVolume;
            if (c.effect != 0)
                mask |= maskEffect;
            // Channels count from 1, so this byte can't be mistaken for the zero that ends a row.
            // Every cell carries its own mask rather than relying on an earlier one for the
            // channel.
            out.u8(static_cast<unsigned>(ch + 1) | 0x80);  // a mask byte follows
            out.u8(mask);
            // The fields must follow in this order, since the mask tells a reader only which ones
            // are present.
            if (mask & maskNote)
                out.u8(static_cast<unsigned>(c.note));
            if (mask & maskInstrument)
                out.u8(static_cast<unsigned>(c.instrument));
            if (mask & maskVolume)
                out.u8(static_cast<unsigned>(c.volume));
            // Effect letters are stored from 1, so 'A' is 1 and 'Z' is 26. The parameter is
            // written only along with an effect.
            if (mask & maskEffect) {
                out.u8(static_cast<unsigned>(c.effect - 'A' + 1));
                out.u8(c.param);
            }
        }
        // Written for empty rows too: a pattern of 64 empty rows packs into 64 zero bytes.
        out.u8(0);
    }
    // The 8 header bytes don't count towards the stored length, which has to fit 16 bits.
    const std::size_t packed = out.size() - start - 8;
    check(packed <= 0xFFFF, "pattern " + std::to_string(index) + " packs into more than 65535 bytes");
    out.patch16(start, static_cast<unsigned>(packed));
}

}  // namespace

std::vector<std::uint8_t> writeIt(const Module& m)
{
    validate(m);
    Bytes out;
    // Counts the end marker written after the list, so 255 orders are stored as 256.
    const auto orderCount = static_cast<unsigned>(m.orders.size() + 1);
    const auto instrumentCount = static_cast<unsigned>(m.instruments.size());
    const auto sampleCount = static_cast<unsigned>(m.samples.size());
    const auto patternCount = static_cast<unsigned>(m.patterns.size());

    out.text("IMPM", 4);
    out.text(m.name, nameLength);
    out.u8(m.highlight[0]);
    out.u8(m.highlight[1]);
    out.u16(orderCount);
    out.u16(instrumentCount);
    out.u16(sampleCount);
    out.u16(patternCount);
    out.u16(trackerVersion);
    out.u16(trackerVersion);
    out.u16(flagStereo | flagInstruments | flagLinearSlides);
    out.u16(0);  // special: no message, no edit history
    out.u8(static_cast<unsigned>(m.globalVolume));
    out.u8(static_cast<unsigned>(m.mixVolume));
    out.u8(static_cast<unsigned>(m.initialSpeed));
    out.u8(static_cast<unsigned>(m.initialTempo));
    out.u8(static_cast<unsigned>(m.separation));
    out.u8(0);   // pitch wheel depth
    out.u16(0);  // message length
    out.u32(0);  // message offset
    out.u32(0);
    // The table has an entry for every possible channel. Unused ones are centred and disabled, 32
    // + 128 = 160; used ones without a pan of their own are centred at 32.
    for (int ch = 0; ch < maxChannels; ++ch) {
        if (ch >= m.channels)
            out.u8(32 | channelDisabled);
        else
            out.u8(ch < static_cast<int>(m.channelPan.size()) ? static_cast<unsigned>(m.channelPan[ch]) : 32);
    }
    for (int ch = 0; ch < maxChannels; ++ch)
        out.u8(64);

    for (std::uint8_t order : m.orders)
        out.u8(order);
    out.u8(orderEnd);

    // One 4-byte offset per block: instruments first, then samples, then patterns. With 1
    // instrument, 2 samples and 1 pattern the table takes 16 bytes and the pattern's slot starts
    // at byte 12 of it.
    const std::size_t offsetTable = out.size();
    out.zeros(4 * (instrumentCount + sampleCount + patternCount));
    std::size_t slot = offsetTable;
    // Fills the next slot in the table. It has to be called once per block, just before the block
    // is written, and the three loops below must keep the table's order.
    auto nextSlot = [&](std::size_t at) {
        out.patch32(slot, static_cast<std::uint32_t>(at));
        slot += 4;
    };

    for (const Instrument& ins : m.instruments) {
        nextSlot(out.size());
        writeInstrument(out, ins);
    }

    // Sample headers point at data written after the patterns.
    std::vector<std::size_t> sampleHeaders;
    for (const Sample& s : m.samples) {
        nextSlot(out.size());
        sampleHeaders.push_back(out.size());
        writeSampleHeader(out, s, 0);
    }

    for (std::size_t p = 0; p < m.patterns.size(); ++p) {
        nextSlot(out.size());
        writePattern(out, m.patterns[p], m.channels, static_cast<int>(p));
    }

    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        const Sample& s = m.samples[i];
        // Only now is the position of the data known; it replaces the 0 passed to
        // writeSampleHeader. A sample without frames gets an offset as well, but its header lacks
        // the "present" flag.
        out.patch32(sampleHeaders[i] + 0x48, static_cast<std::uint32_t>(out.size()));
        // Frames are held as 16-bit values whatever the sample's depth. An 8-bit sample keeps the
        // high byte, still signed: 0x1234 becomes 0x12 and -256 becomes 0xFF.
        for (std::int16_t v : s.pcm) {
            if (s.bits == 16)
                out.u16(static_cast<std::uint16_t>(v));
            else
                out.u8(static_cast<std::uint8_t>(v >> 8));
        }
    }
    // The move is spelled out because a member of a local object is not moved implicitly on
    // return; without it the whole file would be copied.
    return std::move(out.data);
}

}  // namespace itw

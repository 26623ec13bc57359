/*
 * Turns TOML text that describes sound clips into rendered samples. parseSoundRecipes parses the
 * text and has Library resolve each top-level table into a SoundRecipe, while Reader checks the
 * values and adds the problems it finds to one shared issue list, so a single run can report many
 * mistakes. A base clip is resolved before the clip that builds on it, whatever their order in the
 * text. SoundLibrary then renders the recipes that are new or changed on a few threads and
 * replaces its clip map in one step. A load that fails leaves the clips of the last good load in
 * place.
 */
#include "platform/audio/SoundRecipes.h"

#include <toml++/toml.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

namespace hm {
namespace {

// The size limit loadFile hands to the file reader: 4 MiB, or 4194304 bytes.
constexpr std::size_t kMaxRecipeFileBytes = 4 * 1024 * 1024;
// Counts the calling thread too, so renderAll starts at most three helpers.
constexpr std::size_t kMaxRenderThreads = 4;
// Upper limit in Hz for pitches written as numbers, and also for filter cutoffs and the end of a
// filter sweep.
constexpr double kMaxPitch = 20000.0;

// Names a value's type in the words a recipe writer would use, for the "must be ..., not ..."
// messages. Integers and floats are both "a number", so a whole-number check that meets 2.5 says
// "not a number"-style text built from this word.
std::string_view typeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "a list";
        case toml::node_type::string:
            return "text";
        case toml::node_type::integer:
        case toml::node_type::floating_point:
            return "a number";
        case toml::node_type::boolean:
            return "true/false";
        default:
            return "a date or time";
    }
}

// Stream output keeps six significant digits and drops trailing zeros, so a limit reads as "0.5"
// or "20000" in a message, where std::to_string would give "0.500000".
std::string formatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// A4 = 440 Hz; "C#3", "Eb2", "a1" are all read.
std::optional<double> noteFrequency(std::string_view name) {
    // A letter and an octave digit are the least a name can have; this also makes reading name[1]
    // below valid.
    if (name.size() < 2) return std::nullopt;
    // Semitones above C within one octave, because octave numbers change at C and not at A. The
    // table is indexed by letter from A, which is why it starts with 9.
    static constexpr int kLetterSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    // Setting bit 0x20 turns an ASCII capital into its small letter and leaves small letters as
    // they are, so one range check serves both.
    const char letter = static_cast<char>(name[0] | 0x20);
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int semitone = kLetterSemitones[letter - 'a'];
    std::size_t at = 1;
    // The accidental is looked for after the first letter only, so "Bb2" reads as B, flat, octave
    // 2. The semitone may leave 0 to 11 here, which the sum below carries into the next octave:
    // "Cb4" gives 60 - 1 = 59, the same as "B3".
    if (name[at] == '#') {
        ++semitone;
        ++at;
    } else if (name[at] == 'b') {
        --semitone;
        ++at;
    }
    std::string_view octaveText = name.substr(at);
    bool negative = false;
    if (!octaveText.empty() && octaveText[0] == '-') {
        negative = true;
        octaveText.remove_prefix(1);
    }
    // Exactly one digit must remain after an optional minus. This refuses "A", "A#", "A10" and
    // anything trailing, such as "A2x".
    if (octaveText.size() != 1 || octaveText[0] < '0' || octaveText[0] > '9') return std::nullopt;
    const int octave = (negative ? -1 : 1) * (octaveText[0] - '0');
    // MIDI numbering, where C4 is 60 and A4 is 69. "A2" gives 12 * 3 + 9 = 45, which is 24
    // semitones below A4, so the result is 440 / 4 = 110 Hz. "C#4" gives 60 + 1 = 61, about 277.2
    // Hz.
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

struct Issue {
    uint32_t line;
    std::string text;
};

// Reads one clip's tables, reporting each problem with its line and where in the clip it is.
class Reader {
  public:
    // Holds a view of the source name and a reference to the issue list, so both must outlive the
    // reader. Several readers write to the same list, which is why callers compare counts before
    // and after a step instead of asking whether the list is empty.
    Reader(std::string_view source, std::vector<Issue>& issues) : source_(source), issues_(issues) {}

    // Sets the words put before each later message, such as "door, layer 2". It stays in force
    // until the next call, so code that narrows it must set it back.
    void setPlace(std::string place) { place_ = std::move(place); }

    // Builds "source:line: place: what" and adds it to the list. It does not throw or stop the
    // reading: the caller goes on, and readClip rejects the clip at the end because the count has
    // grown.
    void fail(const toml::node& node, const std::string& what) {
        const uint32_t line = node.source().begin.line;
        std::string text(source_);
        text += ':';
        text += std::to_string(line);
        text += ": ";
        if (!place_.empty()) text += place_ + ": ";
        text += what;
        issues_.push_back({line, std::move(text)});
    }
    std::size_t issueCount() const { return issues_.size(); }

    // Reports each key that is not in the known list, together with that list, so a misspelt
    // optional key is not silently ignored. A key newly read elsewhere must be added to the
    // matching list too, or clips that use it are refused.
    void checkKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                   std::string_view what) {
        for (auto&& [key, node] : table) {
            if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
            std::string list;
            for (std::string_view name : known) {
                if (!list.empty()) list += ", ";
                list += name;
            }
            fail(node, "unknown key '" + std::string(key.str()) + "' in " + std::string(what) +
                           " (known: " + list + ")");
        }
    }

    std::optional<double> number(const toml::table& table, std::string_view key, double low, double high,
                                 std::string_view unit) {
        const toml::node* node = table.get(key);
        // The value readers share one contract: a missing key gives an empty result and no issue,
        // a wrong value gives an empty result and one issue. Whether a key is required is left to
        // the caller, which asks table.get for it.
        if (!node) return std::nullopt;
        std::optional<double> value;
        // TOML keeps 2 and 2.0 apart as types, so both are tried and either is accepted as a
        // number.
        if (const auto* integer = node->as_integer()) value = static_cast<double>(integer->get());
        if (const auto* floating = node->as_floating_point()) value = floating->get();
        const std::string described = "'" + std::string(key) + "' must be a number" +
                                      (unit.empty() ? std::string() : " (" + std::string(unit) + ")");
        if (!value) {
            fail(*node, described + ", not " + std::string(typeName(*node)));
            return std::nullopt;
        }
        // TOML can write inf and nan. The finite check is needed for nan above all, since both
        // comparisons with the limits are false for it and it would pass as in range. The limits
        // themselves are allowed.
        if (!std::isfinite(*value) || *value < low || *value > high) {
            fail(*node, "'" + std::string(key) + "' must be from " + formatNumber(low) + " to " +
                            formatNumber(high) + (unit.empty() ? std::string() : " " + std::string(unit)) +
                            ", not " + formatNumber(*value));
            return std::nullopt;
        }
        return value;
    }

    void readFloat(const toml::table& table, std::string_view key, double low, double high,
                   std::string_view unit, float& into) {
        // The target changes only when a good value was read, so a missing key keeps the value
        // already there, be it a default or one copied from a base clip.
        if (auto value = number(table, key, low, high, unit)) into = static_cast<float>(*value);
    }

    std::optional<int64_t> integer(const toml::table& table, std::string_view key, int64_t low,
                                   int64_t high) {
        const toml::node* node = table.get(key);
        if (!node) return std::nullopt;
        // Unlike number(), this takes TOML integers only: 3 is read, while 3.0 is refused although
        // its value is whole.
        const auto* value = node->as_integer();
        if (!value) {
            fail(*node,
                 "'" + std::string(key) + "' must be a whole number, not " + std::string(typeName(*node)));
            return std::nullopt;
        }
        if (value->get() < low || value->get() > high) {
            fail(*node, "'" + std::string(key) + "' must be from " + std::to_string(low) + " to " +
                            std::to_string(high) + ", not " + std::to_string(value->get()));
            return std::nullopt;
        }
        return value->get();
    }

    std::optional<bool> boolean(const toml::table& table, std::string_view key) {
        const toml::node* node = table.get(key);
        if (!node) return std::nullopt;
        if (const auto* value = node->as_boolean()) return value->get();
        fail(*node, "'" + std::string(key) + "' must be true or false, not " + std::string(typeName(*node)));
        return std::nullopt;
    }

    std::optional<std::string> text(const toml::table& table, std::string_view key) {
        const toml::node* node = table.get(key);
        if (!node) return std::nullopt;
        if (const auto* value = node->as_string()) return value->get();
        fail(*node, "'" + std::string(key) + "' must be text in quotes, not " + std::string(typeName(*node)));
        return std::nullopt;
    }

    // Hz as a number, or a note name.
    std::optional<double> pitch(const toml::table& table, std::string_view key) {
        const toml::node* node = table.get(key);
        if (!node) return std::nullopt;
        // Text is taken as a note name and ends here either way; a number falls through to the
        // range check in number(). The type is tested first so that the message can offer both
        // ways of writing a pitch.
        if (const auto* name = node->as_string()) {
            if (auto hz = noteFrequency(name->get())) return hz;
            fail(*node,
                 "'" + std::string(key) + "': unknown note name '" + name->get() +
                     "' (write a letter, an optional # or b, and an octave, such as \"A2\" or \"C#4\")");
            return std::nullopt;
        }
        if (!node->is_number()) {
            fail(*node, "'" + std::string(key) + "' must be Hz or a note name such as \"A2\", not " +
                            std::string(typeName(*node)));
            return std::nullopt;
        }
        return number(table, key, 1.0, kMaxPitch, "Hz");
    }

    // Fetches a sub-table. nullptr stands both for a missing key and for a value of another type,
    // which has then been reported, so callers can simply skip the part.
    const toml::table* table(const toml::table& parent, std::string_view key) {
        const toml::node* node = parent.get(key);
        if (!node) return nullptr;
        if (const auto* value = node->as_table()) return value;
        fail(*node, "'" + std::string(key) + "' must be a table such as { ... }, not " +
                        std::string(typeName(*node)));
        return nullptr;
    }

    void readLayer(const toml::table& table, SoundLayer& layer);
    void readFilter(const toml::table& table, FilterStage& filter);
    void readEnvelope(const toml::table& table, Envelope& envelope);
    void readSequence(const toml::table& table, Sequence& sequence, bool pitched);
    void readModulation(const toml::table& table, Modulation& modulation, std::string_view what,
                        double maxDepth, std::string_view depthUnit);

  private:
    std::string_view source_;
    std::vector<Issue>& issues_;
    std::string place_;
};

// Shared by vibrato and tremolo, which differ in how far and in what unit the depth may go: up to
// 24 semitones for one, up to 1 without a unit for the other.
void Reader::readModulation(const toml::table& table, Modulation& modulation, std::string_view what,
                            double maxDepth, std::string_view depthUnit) {
    checkKeys(table, {"rate", "depth", "wander"}, what);
    readFloat(table, "rate", 0.0, 200.0, "Hz", modulation.rate);
    readFloat(table, "depth", 0.0, maxDepth, depthUnit, modulation.depth);
    if (auto wander = boolean(table, "wander")) modulation.wander = *wander;
}

void Reader::readFilter(const toml::table& table, FilterStage& filter) {
    checkKeys(table, {"type", "cutoff", "q", "to", "time"}, "filter");
    static constexpr std::pair<std::string_view, FilterType> kTypes[] = {
        {"lowpass", FilterType::LowPass},
        {"highpass", FilterType::HighPass},
        {"bandpass", FilterType::BandPass},
        {"onepole_lowpass", FilterType::OnePoleLowPass},
        {"onepole_highpass", FilterType::OnePoleHighPass},
    };
    if (auto type = text(table, "type")) {
        const auto* found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                         [&](const auto& entry) { return entry.first == *type; });
        if (found == std::end(kTypes)) {
            fail(*table.get("type"),
                 "unknown filter type '" + *type +
                     "' (use lowpass, highpass, bandpass, onepole_lowpass or onepole_highpass)");
        } else {
            filter.type = found->second;
        }
    } else if (!table.get("type")) {
        fail(table,
             "filter needs a 'type' (lowpass, highpass, bandpass, onepole_lowpass or onepole_highpass)");
    }
    if (!table.get("cutoff")) fail(table, "filter needs a 'cutoff' in Hz");
    readFloat(table, "cutoff", 10.0, kMaxPitch, "Hz", filter.cutoff);
    // Needs filter.type as set above, so it must stay after the type is read.
    if (const toml::node* q = table.get("q");
        q && (filter.type == FilterType::OnePoleLowPass || filter.type == FilterType::OnePoleHighPass)) {
        fail(*q, "'q' has no effect on a one-pole filter");
    }
    readFloat(table, "q", 0.1, 50.0, "", filter.q);
    // Either key alone turns the sweep on. The end point starts as the cutoff just read, so with
    // 'time' but no 'to' the sweep ends where it began; this is why the cutoff has to be read
    // first.
    if (table.get("to") || table.get("time")) {
        Glide glide;
        glide.to = filter.cutoff;
        readFloat(table, "to", 10.0, kMaxPitch, "Hz", glide.to);
        readFloat(table, "time", 0.0, kMaxClipSeconds, "seconds", glide.time);
        filter.sweep = glide;
    }
}

void Reader::readEnvelope(const toml::table& table, Envelope& envelope) {
    checkKeys(table, {"type", "attack", "decay", "sustain", "release"}, "envelope");
    // Without a 'type', the keys decide the shape. { attack = 0.01, decay = 0.3 } becomes
    // exponential, while { attack = 0.1, release = 0.5 } becomes ADSR because 'release' is there.
    // An explicit 'type' below overrides the guess.
    const bool held = table.get("sustain") || table.get("release");
    envelope.type = held ? EnvelopeType::Adsr : EnvelopeType::Exponential;
    if (auto type = text(table, "type")) {
        if (*type == "adsr") {
            envelope.type = EnvelopeType::Adsr;
        } else if (*type == "exp") {
            envelope.type = EnvelopeType::Exponential;
            if (held)
                fail(table, "an exp envelope has no sustain or release; it only dies away over 'decay'");
        } else {
            fail(*table.get("type"), "unknown envelope type '" + *type + "' (use adsr or exp)");
        }
    }
    // An envelope table replaces the layer's default envelope as a whole. Keys left out then mean
    // no time spent and full sustain, and do not depend on the defaults in the struct.
    envelope.attack = 0.0f;
    envelope.decay = 0.0f;
    envelope.sustain = 1.0f;
    envelope.release = 0.0f;
    readFloat(table, "attack", 0.0, kMaxClipSeconds, "seconds", envelope.attack);
    readFloat(table, "decay", 0.0, kMaxClipSeconds, "seconds", envelope.decay);
    readFloat(table, "sustain", 0.0, 1.0, "", envelope.sustain);
    readFloat(table, "release", 0.0, kMaxClipSeconds, "seconds", envelope.release);
    // Tested on the final type, so an envelope with just an 'attack' is counted as exponential and
    // asked for its 'decay'.
    if (envelope.type == EnvelopeType::Exponential && !table.get("decay")) {
        fail(table, "an exp envelope needs a 'decay' (seconds to fall by 60 dB)");
    }
}

void Reader::readSequence(const toml::table& table, Sequence& sequence, bool pitched) {
    checkKeys(table, {"tempo", "root", "step", "gate", "cycle", "notes"}, "sequence");
    if (!table.get("tempo")) fail(table, "sequence needs a 'tempo' in beats per minute");
    readFloat(table, "tempo", 10.0, 400.0, "beats per minute", sequence.tempo);
    readFloat(table, "step", 0.125, 64.0, "beats", sequence.stepBeats);
    readFloat(table, "gate", 0.01, 1.0, "", sequence.gate);
    if (auto cycle = boolean(table, "cycle")) sequence.cycle = *cycle;
    // The root is needed for pitched waves and refused for noise, which has no pitch to shift. A
    // root that is present but wrong is reported by pitch() alone.
    if (const toml::node* root = table.get("root")) {
        if (!pitched) {
            fail(*root, "'root' has no effect on noise");
        } else if (auto hz = pitch(table, "root")) {
            sequence.root = static_cast<float>(*hz);
        }
    } else if (pitched) {
        fail(table, "sequence needs a 'root': the pitch of semitone 0, in Hz or as a note name");
    }

    const toml::node* notesNode = table.get("notes");
    if (!notesNode) {
        fail(table, "sequence needs 'notes': a list of semitones, chords ([0, 4, 7]) and rests ([])");
        return;
    }
    const toml::array* notes = notesNode->as_array();
    if (!notes) {
        fail(*notesNode, "'notes' must be a list, not " + std::string(typeName(*notesNode)));
        return;
    }
    if (notes->empty()) fail(*notesNode, "'notes' is empty");
    // Adds one semitone offset to a chord, or reports it and adds nothing. The step number is
    // passed in so that a bad note inside a chord is reported under the chord's place in the list.
    auto semitone = [&](const toml::node& node, std::size_t step, std::vector<float>& into) {
        std::optional<double> value;
        if (const auto* integer = node.as_integer()) value = static_cast<double>(integer->get());
        if (const auto* floating = node.as_floating_point()) value = floating->get();
        if (!value) {
            fail(node, "note " + std::to_string(step) +
                           " must be a semitone number, a list of them or [] for a rest, " + "not " +
                           std::string(typeName(node)));
        } else if (*value < -60.0 || *value > 60.0) {
            fail(node, "note " + std::to_string(step) + " is " + formatNumber(*value) +
                           " semitones from the root; keep it within 60");
        } else {
            into.push_back(static_cast<float>(*value));
        }
    };
    // Each entry becomes one step: [0, [0, 4, 7], []] gives a single note, a three-note chord and
    // an empty step, which is a rest. Steps are counted from 1 for the messages.
    sequence.steps.clear();
    std::size_t step = 1;
    for (const toml::node& entry : *notes) {
        std::vector<float> chord;
        if (const toml::array* list = entry.as_array()) {
            for (const toml::node& note : *list) semitone(note, step, chord);
            if (list->size() > static_cast<std::size_t>(kMaxChordNotes)) {
                fail(entry, "note " + std::to_string(step) + " has " + std::to_string(list->size()) +
                                " notes; a chord has at most " + std::to_string(kMaxChordNotes));
            }
        } else {
            semitone(entry, step, chord);
        }
        // The step is kept even if some of its notes were refused. That does no harm to playback,
        // since any issue makes readClip drop the whole clip.
        sequence.steps.push_back(std::move(chord));
        ++step;
    }
}

void Reader::readLayer(const toml::table& table, SoundLayer& layer) {
    checkKeys(
        table,
        {"wave", "pitch", "start", "length", "volume", "duty", "unison", "detune", "sweep", "vibrato",
         "tremolo", "filter", "envelope", "repeat", "pitch_jitter", "volume_jitter", "drive", "sequence"},
        "layer");
    static constexpr std::pair<std::string_view, Waveform> kWaves[] = {
        {"sine", Waveform::Sine},     {"triangle", Waveform::Triangle}, {"saw", Waveform::Saw},
        {"square", Waveform::Square}, {"noise", Waveform::Noise},
    };
    // Stays false for a missing, mistyped or unknown wave. layer.wave then still holds its
    // default, so the checks below ask this flag before they rely on it.
    bool waveKnown = false;
    if (auto wave = text(table, "wave")) {
        const auto* found = std::find_if(std::begin(kWaves), std::end(kWaves),
                                         [&](const auto& entry) { return entry.first == *wave; });
        if (found == std::end(kWaves)) {
            fail(*table.get("wave"),
                 "unknown waveform '" + *wave + "' (use sine, triangle, saw, square or noise)");
        } else {
            layer.wave = found->second;
            waveKnown = true;
        }
    } else if (!table.get("wave")) {
        fail(table, "layer needs a 'wave' (sine, triangle, saw, square or noise)");
    }
    // Without a known wave the checks that depend on it would only clutter the report.
    const bool noise = layer.wave == Waveform::Noise;
    const bool sequenced = table.get("sequence") != nullptr;

    // These keys would do nothing on noise, so each one present is reported instead of being
    // ignored.
    for (std::string_view key : {"pitch", "sweep", "vibrato", "unison", "detune", "duty"}) {
        if (waveKnown && noise && table.get(key)) {
            fail(*table.get(key),
                 "'" + std::string(key) + "' has no effect on noise (shape noise with a filter)");
        }
    }
    if (waveKnown && !noise && layer.wave != Waveform::Square && table.get("duty")) {
        fail(*table.get("duty"), "'duty' only applies to square waves");
    }
    // A pitched layer takes its pitch from exactly one place: its own 'pitch' or the sequence's
    // 'root'. The last branch is also entered for a sequence without a 'pitch', where pitch()
    // finds no key and leaves the layer as it is.
    if (waveKnown && !noise) {
        if (sequenced && table.get("pitch")) {
            fail(*table.get("pitch"), "'pitch' is not used with a sequence; the sequence's 'root' sets it");
        } else if (!sequenced && !table.get("pitch")) {
            fail(table, "layer needs a 'pitch' in Hz or as a note name such as \"A2\"");
        } else if (auto hz = pitch(table, "pitch")) {
            layer.pitch = static_cast<float>(*hz);
        }
    }

    readFloat(table, "start", 0.0, kMaxClipSeconds, "seconds", layer.start);
    readFloat(table, "length", 0.001, kMaxClipSeconds, "seconds", layer.length);
    readFloat(table, "volume", 0.0, 16.0, "", layer.volume);
    readFloat(table, "duty", 0.02, 0.98, "", layer.duty);
    if (auto unison = integer(table, "unison", 1, kMaxUnison)) layer.unison = static_cast<int>(*unison);
    readFloat(table, "detune", 0.0, 12.0, "semitones", layer.detune);
    readFloat(table, "pitch_jitter", 0.0, 24.0, "semitones", layer.pitchJitter);
    readFloat(table, "volume_jitter", 0.0, 1.0, "", layer.volumeJitter);
    readFloat(table, "drive", 0.0, 50.0, "", layer.drive);

    // The parameter named table hides the member function of that name, so the call needs this->.
    if (const toml::table* sweep = this->table(table, "sweep")) {
        checkKeys(*sweep, {"to", "time"}, "sweep");
        Glide glide;
        if (auto to = pitch(*sweep, "to")) glide.to = static_cast<float>(*to);
        if (!sweep->get("to")) fail(*sweep, "sweep needs 'to': the pitch it ends on");
        readFloat(*sweep, "time", 0.0, kMaxClipSeconds, "seconds", glide.time);
        layer.sweep = glide;
    }
    if (const toml::table* vibrato = this->table(table, "vibrato")) {
        readModulation(*vibrato, layer.vibrato, "vibrato", 24.0, "semitones");
    }
    if (const toml::table* tremolo = this->table(table, "tremolo")) {
        readModulation(*tremolo, layer.tremolo, "tremolo", 1.0, "");
    }
    if (const toml::node* filters = table.get("filter")) {
        // The list in the text replaces the layer's filters, in the order written. A single table
        // is accepted as a list of one.
        layer.filters.clear();
        if (const toml::table* single = filters->as_table()) {
            readFilter(*single, layer.filters.emplace_back());
        } else if (const toml::array* list = filters->as_array()) {
            for (const toml::node& entry : *list) {
                if (const toml::table* stage = entry.as_table()) {
                    readFilter(*stage, layer.filters.emplace_back());
                } else {
                    fail(entry, "each filter must be a table such as { type = \"lowpass\", cutoff = 800 }");
                }
            }
        } else {
            fail(*filters,
                 "'filter' must be a table or a list of tables, not " + std::string(typeName(*filters)));
        }
    }
    if (const toml::table* envelope = this->table(table, "envelope")) readEnvelope(*envelope, layer.envelope);
    if (const toml::table* repeat = this->table(table, "repeat")) {
        checkKeys(*repeat, {"count", "spacing", "jitter", "spacing_scale", "falloff"}, "repeat");
        if (auto count = integer(*repeat, "count", 1, kMaxRepeatCount))
            layer.repeat.count = static_cast<int>(*count);
        if (!repeat->get("count")) fail(*repeat, "repeat needs a 'count'");
        readFloat(*repeat, "spacing", 0.0, kMaxClipSeconds, "seconds", layer.repeat.spacing);
        readFloat(*repeat, "jitter", 0.0, 1.0, "", layer.repeat.jitter);
        readFloat(*repeat, "spacing_scale", 0.05, 4.0, "", layer.repeat.spacingScale);
        readFloat(*repeat, "falloff", 0.0, 2.0, "", layer.repeat.falloff);
        // Reported at the repeat, while the sequence below is still read, so that mistakes inside
        // it show up in the same run.
        if (sequenced) fail(*repeat, "a layer plays either a 'repeat' or a 'sequence', not both");
    }
    if (const toml::table* sequence = this->table(table, "sequence")) {
        // The sequence is created in place and then filled. The last argument tells whether a
        // 'root' is expected.
        readSequence(*sequence, layer.sequence.emplace(), !noise);
    }
}

// Turns the parsed document into recipes, following `base` links with a guard against loops.
class Library {
  public:
    Library(const toml::table& root, std::string_view source, std::vector<Issue>& issues)
        : root_(root), source_(source), issues_(issues) {}

    // nullptr when the clip has problems (already reported).
    const SoundRecipe* resolve(const std::string& name) {
        // Each clip is read at most once; later requests, as a base or from the top-level loop,
        // get the stored result. An empty entry marks a clip that failed, so its problems are not
        // reported a second time.
        if (auto done = finished_.find(name); done != finished_.end()) {
            return done->second ? &*done->second : nullptr;
        }
        // The name must belong to a table in the root, since the result of as_table is used
        // without a test. Both callers check this before they call.
        const toml::table* table = root_.get(name)->as_table();
        // Names on the current chain of bases. If A builds on B and B on A, resolving A visits B,
        // which finds A here and fails; A then fails because its base did. Without this the two
        // would call each other without end.
        visiting_.insert(name);
        std::optional<SoundRecipe> recipe = readClip(name, *table);
        visiting_.erase(name);
        auto& slot = finished_[name];
        slot = std::move(recipe);
        // A std::map does not move its entries when others are added, so the pointer stays valid
        // for as long as the Library lives.
        return slot ? &*slot : nullptr;
    }

  private:
    std::optional<SoundRecipe> readClip(const std::string& name, const toml::table& table) {
        Reader reader(source_, issues_);
        reader.setPlace(name);
        // The count at the start is the mark for this clip: any growth by the end, including
        // problems found while resolving its base, means the clip is refused.
        const std::size_t issuesBefore = reader.issueCount();
        reader.checkKeys(
            table, {"length", "sample_rate", "loop", "seed", "peak", "transpose", "base", "layer"}, "clip");

        SoundRecipe recipe;
        bool hasLayers = false;
        bool hasLength = false;
        const std::size_t issuesBeforeBase = reader.issueCount();
        if (auto base = reader.text(table, "base")) {
            const toml::node* baseNode = root_.get(*base);
            if (*base == name || visiting_.count(*base)) {
                reader.fail(*table.get("base"),
                            "'base' leads back to '" + *base + "', which builds on this clip");
            } else if (!baseNode || !baseNode->is_table()) {
                reader.fail(*table.get("base"),
                            "'base' names '" + *base + "', which is not a clip in this file");
            } else if (const SoundRecipe* parent = resolve(*base)) {
                // The clip starts as a full copy of its base, and the keys read below overwrite
                // single fields. Length and layers are then known to be present, because a base
                // that resolved has both.
                recipe = *parent;
                hasLayers = hasLength = true;
            } else {
                reader.fail(*table.get("base"),
                            "cannot build on '" + *base + "', which has problems of its own");
            }
        }
        recipe.name = name;
        // A clip whose base failed misses what the base would have given; saying so again adds nothing.
        const bool baseFailed = reader.issueCount() != issuesBeforeBase;
        if (baseFailed) hasLayers = hasLength = true;

        // Length and 'loop' must be read before the layers, whose start check uses both.
        if (table.get("length")) hasLength = true;
        reader.readFloat(table, "length", 0.001, kMaxClipSeconds, "seconds", recipe.length);
        if (!hasLength) reader.fail(table, "missing 'length' (the clip's length in seconds)");
        if (auto rate = reader.integer(table, "sample_rate", kMinSampleRate, kMaxSampleRate)) {
            recipe.sampleRate = static_cast<int>(*rate);
        }
        if (auto loop = reader.boolean(table, "loop")) recipe.loops = *loop;
        // TOML integers are signed 64-bit, so INT64_MAX is the largest seed that can be written.
        if (auto seed = reader.integer(table, "seed", 0, INT64_MAX))
            recipe.seed = static_cast<uint64_t>(*seed);
        reader.readFloat(table, "peak", 0.01, kMaxClipPeak, "", recipe.peak);
        reader.readFloat(table, "transpose", -48.0, 48.0, "semitones", recipe.transpose);

        if (const toml::node* layers = table.get("layer")) {
            const toml::array* list = layers->as_array();
            if (!list || !list->is_array_of_tables()) {
                reader.fail(*layers,
                            "'layer' must be a list of tables, written as [[" + name + ".layer]] sections");
            } else {
                // A clip that has layers of its own drops the ones from its base; the two lists
                // are not joined.
                recipe.layers.clear();
                hasLayers = !list->empty();
                for (std::size_t i = 0; i < list->size(); ++i) {
                    reader.setPlace(name + ", layer " + std::to_string(i + 1));
                    const toml::table& layer = *list->get(i)->as_table();
                    reader.readLayer(layer, recipe.layers.emplace_back());
                    // With a length of 0.5, a start of 0.5 is already too late, while 0.49 passes.
                    // Looping clips are exempt, and a layer without a 'start' key is not tested.
                    if (const toml::node* start = layer.get("start");
                        start && !recipe.loops && recipe.layers.back().start >= recipe.length) {
                        reader.fail(*start, "the layer starts after the clip has ended");
                    }
                }
                // Puts the place back to the clip, or the messages below would name its last
                // layer.
                reader.setPlace(name);
            }
        }
        if (!hasLayers) reader.fail(table, "the clip has no layers; add [[" + name + ".layer]] sections");

        // A clip with any issue gives no recipe at all, so nothing half-read gets out. The work is
        // weighed after this point, on values that have passed their range checks.
        if (reader.issueCount() != issuesBefore) return std::nullopt;
        if (synth_.work(recipe) > kMaxRenderWork) {
            reader.fail(table,
                        "the clip would take too long to make at start-up; use fewer or shorter "
                        "notes, hits or unison copies");
            return std::nullopt;
        }
        return recipe;
    }

    const toml::table& root_;
    std::string_view source_;
    std::vector<Issue>& issues_;
    std::set<std::string> visiting_;
    std::map<std::string, std::optional<SoundRecipe>> finished_;
    Synth synth_;  // only to weigh recipes
};

// Renders on a few threads, longest clips first. Every clip has its own synth and seed, so the samples
// are the same however the work is shared out; the threads only shorten the wait at start-up.
std::vector<SharedClip> renderAll(const std::vector<const SoundRecipe*>& recipes) {
    // Indices are sorted, not the recipes, so that each result can be stored at its recipe's own
    // position and the caller can pair the two lists.
    std::vector<std::size_t> order(recipes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Ordered by number of samples, not by seconds: 2 s at 44100 Hz is 88200 samples and goes
    // before 3 s at 22050 Hz, which is 66150. Taking the big ones first keeps a long clip from
    // being started last, with the other threads idle.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return recipes[a]->length * static_cast<float>(recipes[a]->sampleRate) >
               recipes[b]->length * static_cast<float>(recipes[b]->sampleRate);
    });

    std::vector<SharedClip> clips(recipes.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        try {
            Synth synth;
            // fetch_add gives each worker a different position, so no clip is rendered twice and
            // no two threads write the same element of clips. A failure in one worker stops the
            // others before they take another clip.
            for (std::size_t at; !failed && (at = next.fetch_add(1)) < order.size();) {
                const std::size_t i = order[at];
                clips[i] = std::make_shared<const AudioClip>(synth.render(*recipes[i]));
            }
        } catch (const std::exception&) {
            failed = true;
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    // With no recipes this is 0, no helper starts, and work() below returns at once.
    const std::size_t workers =
        std::min({recipes.size(), static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency())),
                  kMaxRenderThreads});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers, same result
        }
    }
    // The calling thread does its share, which is why the loop above starts at 1. If no helper
    // could be started, it renders everything alone.
    work();
    // The joins must come before failed and clips are used: the helpers refer to this function's
    // locals and may still be writing.
    for (std::thread& helper : helpers) helper.join();
    if (failed) throw std::runtime_error("not enough memory for the samples");
    return clips;
}

}  // namespace

// Adds to both output lists without clearing them and returns true when no issue was found. Clips
// that are in order are added even if others failed, so a caller that wants all or nothing must go
// by the result.
bool parseSoundRecipes(std::string_view text, std::string_view sourceName, std::vector<SoundRecipe>& recipes,
                       std::vector<std::string>& errors) {
    std::vector<Issue> issues;
    try {
        toml::table root = toml::parse(text, sourceName);
        Library library(root, sourceName, issues);
        // This reader has no place set, so its messages about top-level values carry just the
        // source name and line.
        Reader reader(sourceName, issues);
        for (auto&& [key, node] : root) {
            if (!node.is_table()) {
                reader.fail(node, "'" + std::string(key.str()) + "' must be a clip table, written [" +
                                      std::string(key.str()) + "]");
                continue;
            }
            // The recipe is copied because the Library that owns it goes away at the end of this
            // block.
            if (const SoundRecipe* recipe = library.resolve(std::string(key.str())))
                recipes.push_back(*recipe);
        }
    } catch (const toml::parse_error& error) {
        const uint32_t line = error.source().begin.line;
        issues.push_back({line, std::string(sourceName) + ":" + std::to_string(line) + ": " +
                                    std::string(error.description())});
    } catch (const std::exception& error) {
        issues.push_back({0, std::string(sourceName) + ": " + error.what()});
    }
    // Issues were found in the order clips were resolved, with bases ahead of their users, and are
    // put into reading order here. The stable sort keeps issues on the same line as they were
    // found.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const Issue& a, const Issue& b) { return a.line < b.line; });
    for (Issue& issue : issues) errors.push_back(std::move(issue.text));
    // Moving the texts out leaves the list's length unchanged, so this still tells whether there
    // were issues.
    return issues.empty();
}

bool SoundLibrary::loadFile(const std::string& path) {
    std::string text, reason;
    switch (readRegularFile(path, kMaxRecipeFileBytes, text, reason)) {
        // In both failing cases errors_ is replaced by the one message and clips_ is not touched,
        // so sounds loaded before stay available.
        case FileReadResult::missing:
            errors_ = {path + ": cannot open the sound recipe file"};
            logLine(errors_.front());
            return false;
        case FileReadResult::unreadable:
            errors_ = {path + ": cannot read the sound recipe file (" + reason + ")"};
            logLine(errors_.front());
            return false;
        case FileReadResult::ok:
            break;
    }
    return loadText(text, path);
}

bool SoundLibrary::loadText(std::string_view text, std::string_view sourceName) {
    errors_.clear();
    std::vector<SoundRecipe> recipes;
    // One faulty clip holds back the whole text: nothing is rendered and the clips already loaded
    // stay as they are.
    if (!parseSoundRecipes(text, sourceName, recipes, errors_)) {
        for (const std::string& error : errors_) logLine(error);
        return false;
    }
    try {
        const auto started = std::chrono::steady_clock::now();
        // A clip whose recipe did not change keeps its samples: reloading costs nothing.
        std::map<std::string, Entry, std::less<>> loaded;
        // Points into recipes, which must not grow or be reordered until the rendered clips have
        // been stored.
        std::vector<const SoundRecipe*> toRender;
        for (const SoundRecipe& recipe : recipes) {
            // Found by name and then compared as a whole recipe, so changing one value of a clip
            // renders just that clip and those built on it. A clip that was renamed is rendered
            // again.
            if (auto old = clips_.find(recipe.name); old != clips_.end() && old->second.recipe == recipe) {
                loaded.emplace(recipe.name, old->second);
            } else {
                toRender.push_back(&recipe);
            }
        }
        std::vector<SharedClip> clips = renderAll(toRender);
        for (std::size_t i = 0; i < toRender.size(); ++i) {
            loaded.emplace(toRender[i]->name, Entry{*toRender[i], std::move(clips[i])});
        }
        // Done after all rendering has succeeded, so an exception above leaves the old set whole.
        // Clips that are no longer in the text drop out here.
        clips_ = std::move(loaded);
        renderMilliseconds_ =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    } catch (const std::exception& error) {
        errors_ = {std::string(sourceName) + ": rendering the sounds failed: " + error.what()};
        logLine(errors_.front());
        return false;
    }
    return true;
}

// Gives nullptr for an unknown name. The returned clip shares ownership of its samples, so it
// stays usable after a reload has replaced the entry.
SharedClip SoundLibrary::get(std::string_view name) const {
    auto found = clips_.find(name);
    return found != clips_.end() ? found->second.clip : nullptr;
}

// Gives nullptr for an unknown name. The pointer leads into clips_, so it must not be kept across
// a load that succeeds, which replaces the map, even where the recipe did not change.
const SoundRecipe* SoundLibrary::recipe(std::string_view name) const {
    auto found = clips_.find(name);
    return found != clips_.end() ? &found->second.recipe : nullptr;
}

std::vector<std::string> SoundLibrary::names() const {
    std::vector<std::string> result;
    result.reserve(clips_.size());
    // The map is ordered by its keys, so the names come out sorted.
    for (const auto& [name, entry] : clips_) result.push_back(name);
    return result;
}

}  // namespace hm

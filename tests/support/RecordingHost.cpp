/*
 * Routes each request an instance sends to the RecordingHost that owns the calling record, records
 * it, and answers it. deliverHostRequest packs the arguments into a HostCall. hostOfRecord reads
 * the hostValue word from whichever record type the magic word names and checks it against the set
 * of live hosts. receive stores the call, copies DSP events, then asks the test's answer hook
 * before the built-in GUI or DSP answers. A GUI write updates the pin map and may re-enter the
 * instance's dispatcher as a pin-changed echo, bounded by a depth counter.
 */
#include "RecordingHost.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>

#include "InterfaceCalls.h"

using namespace qk;

namespace {

// The hosts alive now: a record whose hostValue names none of them is a test
// fault, reported loudly rather than followed into freed memory.
std::set<const RecordingHost*>& liveHosts() {
    static std::set<const RecordingHost*> hosts;
    return hosts;
}

// Both records start with their magic word, which tells them apart.
std::uint32_t magicOf(const void* record) {
    std::uint32_t magic = 0;
    // memcpy reads the first word without assuming the record's type or alignment, so either
    // record kind can be told apart from the same bytes.
    std::memcpy(&magic, record, sizeof magic);
    return magic;
}

std::int32_t valueAt(const std::map<std::int32_t, std::int32_t>& values, std::int32_t index) {
    const auto found = values.find(index);
    return found == values.end() ? 0 : found->second;
}

}  // namespace

RecordingHost* hostOfRecord(void* record) {
    const std::uint32_t magic = magicOf(record);
    HostValue value = 0;
    // A record of neither magic leaves value 0, which names no live host, so the check below
    // aborts.
    if (magic == GuiInstanceRecord::kMagic) {
        value = static_cast<GuiInstanceRecord*>(record)->hostValue;
    } else if (magic == DspInstanceRecord::kMagic) {
        value = static_cast<DspInstanceRecord*>(record)->hostValue;
    }
    auto* host = reinterpret_cast<RecordingHost*>(value);
    // Aborts instead of returning null, so a stale or foreign record stops the test at its first
    // request.
    if (liveHosts().count(host) == 0) {
        std::fprintf(stderr, "RecordingHost: request from a record of no live host\n");
        std::abort();
    }
    return host;
}

RecordingHost::RecordingHost() {
    liveHosts().insert(this);
}
RecordingHost::~RecordingHost() {
    liveHosts().erase(this);
}

HostCallback RecordingHost::callback() {
    return testHostCallback();
}

ResultWord QK_CDECL deliverHostRequest(void* record, std::int32_t opcode, std::int32_t index,
                                       std::int32_t value, void* pointer, float floatValue) {
    // The float goes through bit_cast so its exact pattern is kept; for example -0.0f arrives as
    // 0x80000000, not as a value equal to 0.0f.
    const HostCall call{record, opcode,  index,
                        value,  pointer, std::bit_cast<std::uint32_t>(floatValue)};
    return hostOfRecord(record)->receive(call);
}

std::vector<std::int32_t> RecordingHost::opcodes() const {
    std::vector<std::int32_t> result;
    for (const HostCall& call : calls_) result.push_back(call.opcode);
    return result;
}

void RecordingHost::setPinFloat(std::int32_t index, float value) {
    pins_[index] = std::bit_cast<std::int32_t>(value);
}

std::int32_t RecordingHost::pin(std::int32_t index) const {
    return valueAt(pins_, index);
}

std::optional<std::string> RecordingHost::text(std::int32_t index) const {
    const auto found = texts_.find(index);
    return found == texts_.end() ? std::nullopt : found->second;
}

void RecordingHost::setWideText(std::int32_t index, std::int32_t reportedLength, WideString units) {
    wideTexts_[index] = WideReply{reportedLength, std::move(units)};
}

ResultWord RecordingHost::receive(const HostCall& call) {
    // Recorded before any answer is chosen, so calls() also holds requests that the hook answers
    // and, after this one, those a nested echo causes.
    calls_.push_back(call);
    const std::uint32_t magic = magicOf(call.record);
    const bool dsp = magic == DspInstanceRecord::kMagic;
    // Copied now, because the pointer is only read while the request lasts; a null pointer is
    // recorded but adds no event.
    if (dsp && call.opcode == toWord(DspHostOpcode::Event) && call.pointer != nullptr) {
        events_.push_back(*static_cast<const DspEvent*>(call.pointer));
    }
    if (answer) {
        // The hook's result wins only when it holds a value; nullopt falls through to the built-in
        // answers.
        if (const auto result = answer(call)) return *result;
    }
    if (dsp) return answerDsp(call);
    return magic == GuiInstanceRecord::kMagic ? answerGui(call) : 0;
}

ResultWord RecordingHost::answerDsp(const HostCall& call) const {
    switch (static_cast<DspHostOpcode>(call.opcode)) {
        case DspHostOpcode::PinCount:
            return pinCount_;
        case DspHostOpcode::PinInitialValue:
            return valueAt(initialValues_, call.index);
        case DspHostOpcode::PinBufferPosition:
            return valueAt(bufferPositions_, call.index);
        case DspHostOpcode::Position:
            return position_;
        default:
            return 0;  // recorded, nothing to answer
    }
}

ResultWord RecordingHost::answerGui(const HostCall& call) {
    switch (static_cast<GuiHostOpcode>(call.opcode)) {
        case GuiHostOpcode::ReadValue: {
            if (!silentReads_) {
                const std::int32_t value = pin(call.index);
                std::memcpy(call.pointer, &value, sizeof value);
            }
            return 0;
        }
        case GuiHostOpcode::WriteValue:
            echoWrite(call);
            return 0;
        case GuiHostOpcode::WriteText:
            texts_[call.index] = std::string(static_cast<const char*>(call.pointer));
            return 0;
        case GuiHostOpcode::ReadText: {
            const auto found = texts_.find(call.index);
            if (found == texts_.end() || !found->second) return 0;
            // The address points into the stored string, so it stays readable until the text at
            // that index is set or written again.
            return reinterpret_cast<ResultWord>(found->second->c_str());
        }
        case GuiHostOpcode::ReadWideText: {
            const auto found = wideTexts_.find(call.index);
            // With no reply set, a length request answers 1 and a copy request copies nothing.
            if (found == wideTexts_.end()) return call.pointer == nullptr ? 1 : 0;
            const WideReply& reply = found->second;
            // A null pointer asks for the length, which is answered as set, whatever the size of
            // the units.
            if (call.pointer == nullptr) return reply.reportedLength;
            // Copies at most the caller's count: 5 units with value 3 copies 3, and a negative
            // value copies none; no terminator is added.
            const auto count = std::min<std::size_t>(
                reply.units.size(), static_cast<std::size_t>(std::max(call.value, 0)));
            std::copy_n(reply.units.begin(), count, static_cast<WideChar*>(call.pointer));
            return 0;
        }
        default:
            return 0;
    }
}

void RecordingHost::echoWrite(const HostCall& call) {
    const auto marked = floatPins_.find(call.index);
    const bool floatPin = marked != floatPins_.end() && marked->second;
    const std::int32_t written = floatPin ? static_cast<std::int32_t>(call.floatBits) : call.value;
    // Compared before storing, so OnChange sees whether this write differs from what the pin held
    // (an unset pin holds 0).
    const bool changed = pin(call.index) != written;
    pins_[call.index] = written;
    if (echo_ == Echo::Never || (echo_ == Echo::OnChange && !changed)) return;
    // With maxDepth 2, a write at depth 0 echoes at depth 1, its nested write echoes at depth 2,
    // and the next nested write stores its value but only sets depthExceeded.
    if (echoDepth_ >= maxEchoDepth_) {
        depthExceeded_ = true;
        return;
    }
    ++echoDepth_;
    deepestEcho_ = std::max(deepestEcho_, echoDepth_);
    auto* record = static_cast<GuiInstanceRecord*>(call.record);
    // Re-enters the instance's GUI dispatcher from inside its own write request, as the
    // pin-changed notice for the written index; any write that notice makes recurses through here.
    callGuiDispatcher(record, static_cast<std::int32_t>(GuiOpcode::PinChanged), call.index, 0,
                      nullptr, 0.0f);
    --echoDepth_;
}

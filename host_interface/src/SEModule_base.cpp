#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include <qk/ExceptionBarrier.h>
#include <qk/SEModule_base.h>
#include <qk/binary/DspOpcode.h>

#include "InstanceAccess.h"
#include "RoutineToken.h"

namespace qk {

namespace {

// The library's one RoutineRefInfo, shared by all DSP instances: every DSP
// opcode 13, to any instance, rewrites it to describe the instance asked.
// All zero before the first.
constinit RoutineRefInfo routineRefInfo{};

// Fills the shared record for the instance whose routine is `routine`. DSP
// instances may run on several of the host's threads at once, so each word
// is stored atomically: two instances asked at the same moment do not race,
// and every word holds what one of them wrote (only the routine word differs
// between them).
void describeRoutine(RoutineRef* routine) {
    constexpr auto order = std::memory_order_relaxed;
    std::atomic_ref<std::uint32_t>(routineRefInfo.one).store(1, order);
    std::atomic_ref<std::uint32_t>(routineRefInfo.refSize).store(sizeof(RoutineRef), order);
    std::atomic_ref<RoutineRef*>(routineRefInfo.routine).store(routine, order);
    std::atomic_ref<std::uint32_t>(routineRefInfo.zero).store(0, order);
}

// Two references name the same routine when their code addresses are equal
// and, unless there is no routine at all, their other words are equal too.
bool sameRoutine(const RoutineRef& a, const RoutineRef& b) {
    if (a.code != b.code) return false;
    if (a.code == nullptr) return true;
    return a.adjustment == b.adjustment && a.further[0] == b.further[0] &&
           a.further[1] == b.further[1];
}

// Each pin's destructor, then the array's memory: one copy of the loop, for
// the destructor and for a second open.
[[gnu::noinline]] void releasePins(SEPin* pins) {
    delete[] pins;
}

// A description served on the GUI side only gets no DSP pin.
bool guiSideOnly(const PinDescription& description) {
    return hasFlag(description.flags, PinFlags::GuiSide) &&
           !hasFlag(description.flags, PinFlags::AlsoDsp);
}

}  // namespace

SEModule_base::SEModule_base(HostCallback hostCallback, HostValue hostValue)
    : callback_(hostCallback),
      sampleRate_(44100.0f),
      blockSize_(1024),
      pins_(nullptr),
      processRoutine_{&defaultProcess, 0, {0, 0}} {
    std::memset(&record_, 0, sizeof record_);
    record_.magic = DspInstanceRecord::kMagic;
    record_.version = DspInstanceRecord::kVersion;
    record_.hostValue = hostValue;
    record_.object = detail::InstanceAccess::object(*this);
    record_.dispatcherEntry = &dspDispatchEntry;
    record_.processEntry = processRoutine_.code;
    record_.eventEntry = &dspEventEntry;
}

SEModule_base::~SEModule_base() {
    releasePins(pins_);
}

void SEModule_base::onPinStatusChanged(SEPin*) {}

void SEModule_base::onEvent(DspEvent* event) {
    switch (static_cast<DspEventType>(event->type)) {
        case DspEventType::PinStatus:
            if (SEPin* pin = boundPin(event->extra)) {
                pin->setStatus(static_cast<std::int32_t>(event->value));
            }
            break;
        case DspEventType::Values:
            onValuesEvent(event->stamp, event->value,
                          static_cast<std::uint16_t>(event->shortValue));
            break;
        case DspEventType::CallRoutine:
            if (ProcessRoutine routine = routineOfToken(event->extra))
                routine(detail::InstanceAccess::object(*this));
            break;
    }
}

ResultWord SEModule_base::dispatch(std::int32_t opcode, std::int32_t index, std::int32_t value,
                                   void* pointer, float floatValue) {
    // Unsigned, so that every negative opcode is "above 13" as well.
    const auto code = static_cast<std::uint32_t>(opcode);
    if (code > kLastDspOpcode) return 0;
    switch (static_cast<DspOpcode>(code)) {
        case DspOpcode::Open:
            onOpen();
            return 0;
        case DspOpcode::Close:
            // The host forgets the record whatever the answer, so the
            // instance ends even when onClose throws: stopped here, it
            // cannot keep the instance alive for a host that will never
            // call it again.
            runStoppingExceptions([this] { onClose(); });
            delete this;  // the record ends with the object: touch nothing after
            return 1;
        case DspOpcode::SetSampleRate:
            setSampleRate(floatValue);
            return 0;
        case DspOpcode::SetBlockSize:
            setBlockSize(value);
            return 0;
        case DspOpcode::DescribePin:
            // Written straight into the host's record, not cleared first. A
            // host that hands no record gets "no such pin".
            if (pointer == nullptr) return 0;
            return describePin(index, static_cast<PinDescription*>(pointer)) ? 1 : 0;
        case DspOpcode::Notify:
            onNotify();
            if (index > 0) onNotifyValue(index);
            return 0;
        case DspOpcode::Command:
            onCommand(value, index, pointer);
            return 0;
        case DspOpcode::GetRoutineInfo:
            describeRoutine(&processRoutine_);
            return reinterpret_cast<ResultWord>(&routineRefInfo);
    }
    return 0;  // 4, 5, 7, 9, 10 and 11 mean nothing here
}

void SEModule_base::onOpen() {
    const auto reported =
        static_cast<std::int32_t>(callHost(DspHostOpcode::PinCount, 0, 0, nullptr, 0.0f));
    const std::int32_t capacity = replacePinArray(reported);

    PinDescription description;
    std::int32_t describedIndex = 0;
    std::int32_t pinIndex = 0;
    while (fetchPinDescription(describedIndex, &description) && pinIndex < capacity) {
        if (!guiSideOnly(description)) {
            bindPin(pinIndex, description.datatype, description.valuePointer);
            ++pinIndex;
        }
        ++describedIndex;
    }

    // The last description that exists (index -1, all zero, when none does)
    // may serve every pin the host reported beyond the descriptions, each
    // with its own storage.
    fetchPinDescription(describedIndex - 1, &description);
    if (guiSideOnly(description) || !hasFlag(description.flags, PinFlags::RepeatLast)) return;
    for (; pinIndex < capacity; ++pinIndex) bindPin(pinIndex, description.datatype, nullptr);
}

void SEModule_base::onClose() {}
void SEModule_base::spareHook(std::uint32_t, std::uint32_t) {}
void SEModule_base::setSampleRate(float rate) {
    sampleRate_ = rate;
}
void SEModule_base::setBlockSize(std::int32_t size) {
    blockSize_ = size;
}
float SEModule_base::getSampleRate() {
    return sampleRate_;
}
std::int32_t SEModule_base::getBlockSize() {
    return blockSize_;
}
bool SEModule_base::describePin(std::int32_t, PinDescription*) {
    return false;
}
bool SEModule_base::spareQueryA(std::uint32_t) {
    return false;
}
bool SEModule_base::spareQueryB(std::uint32_t) {
    return false;
}
void SEModule_base::onNotify() {}
void SEModule_base::onNotifyValue(std::int32_t) {}
void SEModule_base::onValuesEvent(std::uint32_t, std::uint32_t, std::uint16_t) {}
void SEModule_base::onCommand(std::int32_t, std::int32_t, void*) {}

ResultWord SEModule_base::callHost(std::int32_t opcode, std::int32_t index, std::int32_t value,
                                   void* pointer, float floatValue) {
    if (callback_ == nullptr) return 0;
    // The host is handed the record, never the object.
    return callback_(&record_, opcode, index, value, pointer, floatValue);
}

ResultWord SEModule_base::queryHostOp3() {
    return callHost(DspHostOpcode::Position, 0, 0, nullptr, 0.0f);
}

SEPin* SEModule_base::pinAt(std::int32_t index) {
    return &pins_[index];
}

bool SEModule_base::fetchPinDescription(std::int32_t index, PinDescription* description) {
    std::memset(description, 0, sizeof *description);
    return describePin(index, description);
}

void SEModule_base::setProcessRoutine(RoutineRef routine) {
    if (sameRoutine(routine, processRoutine_)) return;
    processRoutine_ = routine;
    // The record names the new routine before the host hears of it.
    record_.processEntry = routine.code;
    callHost(DspHostOpcode::ProcessRoutineChanged, 0, 0, nullptr, 0.0f);
}

RoutineRef SEModule_base::getProcessRoutine() const {
    return processRoutine_;
}

ResultWord SEModule_base::sendEvent(std::uint32_t stamp, std::uint32_t type, std::uint32_t value,
                                    std::uint32_t shortValue, std::uint32_t extra) {
    // Lives only for the call: the host copies what it keeps.
    DspEvent event{stamp, type, value, shortValue, extra, 0};
    return callHost(DspHostOpcode::Event, 0, 0, &event, 0.0f);
}

ResultWord SEModule_base::scheduleRoutine(std::uint32_t stamp, RoutineRef routine) {
    // Only the code travels; the adjustment and further words are dropped.
    const auto token = tokenOfRoutine(routine.code);
    if (!token) return 0;  // cannot travel in 32 bits (64-bit build only): nothing is sent
    return sendEvent(stamp, toWord(DspEventType::CallRoutine), 0, 0, *token);
}

std::int32_t SEModule_base::replacePinArray(std::int32_t count) {
    if (count <= 0) return 0;
    // A second open releases the old pins before it allocates the new ones,
    // and leaves no dangling array behind if that allocation fails.
    releasePins(pins_);
    pins_ = nullptr;
    boundPinCount_ = 0;
    // A count the memory cannot hold leaves the instance without pins rather
    // than throwing through the host's call.
    pins_ = new (std::nothrow) SEPin[static_cast<std::size_t>(count)];
    return pins_ == nullptr ? 0 : count;
}

void SEModule_base::bindPin(std::int32_t index, std::int32_t datatype, void* valuePointer) {
    pins_[index].init(this, index, datatype, valuePointer);
    boundPinCount_ = index + 1;
}

SEPin* SEModule_base::boundPin(std::uint32_t index) {
    if (index >= static_cast<std::uint32_t>(boundPinCount_)) return nullptr;
    return &pins_[index];
}

// Both entries stop whatever the module throws (ExceptionBarrier.h): the
// dispatcher answers 0, the "nothing done" of every opcode, and an event
// that throws has done what it did before the throw.
extern "C" ResultWord QK_CDECL dspDispatchEntry(DspInstanceRecord* record, std::int32_t opcode,
                                                std::int32_t index, std::int32_t value,
                                                void* pointer, float floatValue) {
    return answerStoppingExceptions<ResultWord>(0, [&] {
        return detail::InstanceAccess::dispatch(*SEModule_base::fromObject(record->object), opcode,
                                                index, value, pointer, floatValue);
    });
}

extern "C" void QK_CDECL dspEventEntry(DspObject* object, DspEvent* event) {
    if (event == nullptr) return;  // no event, nothing to do
    runStoppingExceptions(
        [&] { detail::InstanceAccess::onEvent(*SEModule_base::fromObject(object), event); });
}

extern "C" void QK_CDECL defaultProcess(DspObject*) {}

}  // namespace qk

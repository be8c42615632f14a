/*
 * Loads a PE32 DLL into this process and takes it through the steps of the Windows loader. load
 * reads the bytes and parses the headers, maps the image, and parses the tables from the mapped
 * image. It then relocates, binds the imports, and under the loader lock sets up TLS, registers
 * the image, applies the section protections and runs the process attach. The flags hasTlsSlot_,
 * registered_, attached_ and takesThreadNotices_ record which steps have finished. The destructor
 * undoes only those steps, also when load throws partway, because the unique_ptr destroys the
 * half-built module.
 */
#include "PeModule.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/mman.h>

#include "LoadedImages.h"
#include "PeError.h"
#include "Shim.h"
#include "ThreadEnvironment.h"
#include "Win32.h"

namespace pe {
namespace {

// Windows' reason codes for DllMain and the TLS callbacks.
constexpr std::uint32_t kProcessDetach = 0;
constexpr std::uint32_t kProcessAttach = 1;

// DllMain and the TLS callbacks: (module, reason, reserved), stdcall.
using EntryFunction = std::int32_t(__attribute__((stdcall)) *)(void* module, std::uint32_t reason,
                                                               void* reserved);

// The size is checked against kMaxImageSize before the vector is allocated, so an oversized file
// ends in a PeError. tellg at the end gives the size, and a negative value means the stream
// failed.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw PeError(std::string("cannot open: ") + std::strerror(errno));
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    if (size < 0) throw PeError("cannot read the file");
    if (size > std::streamoff{kMaxImageSize}) {
        throw PeError("file of " + std::to_string(size) + " bytes is larger than " +
                      std::to_string(kMaxImageSize));
    }
    stream.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        throw PeError("cannot read the file");
    }
    return bytes;
}

// Only '/' separates components: "lib/foo.dll" gives "foo.dll", and a path with no slash comes
// back whole.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Execute with write gives ExecuteReadWrite whether or not the read flag is set. A readable code
// section gives ExecuteRead, and a section with none of the three flags gives NoAccess.
win32::PageProtection sectionProtection(const PeSection& section) {
    using win32::PageProtection;
    const bool write = section.writable();
    const bool read = (section.characteristics & kSectionRead) != 0;
    if (section.executable()) {
        if (write) return PageProtection::ExecuteReadWrite;
        return read ? PageProtection::ExecuteRead : PageProtection::Execute;
    }
    if (write) return PageProtection::ReadWrite;
    return read ? PageProtection::ReadOnly : PageProtection::NoAccess;
}

}  // namespace

std::unique_ptr<PeModule> PeModule::load(const std::string& path) {
    return load(readFile(path), baseName(path));
}

std::unique_ptr<PeModule> PeModule::load(std::span<const std::uint8_t> file, std::string fileName) {
    // The unique_ptr owns the module from here on, so any later throw runs the destructor, which
    // checks the flags.
    std::unique_ptr<PeModule> module(new PeModule(std::move(fileName)));
    module->headers_ = parsePeHeaders(file);
    module->map(file);
    module->tables_ = parsePeTables(
        module->headers_,
        {reinterpret_cast<const std::uint8_t*>(module->base_), module->headers_.sizeOfImage});
    // Relocation and binding write into the image, so both must come before protectSections makes
    // its pages read-only.
    module->relocate();
    module->bindImports();
    const ThreadEnvironment::LoaderLock lock;
    module->prepareTls();
    LoadedImages::add(module->base_, module->headers_.sizeOfImage, module->fileName_,
                      &module->tables_);
    // The flag is set right after the add, so the destructor unregisters the image even if
    // protectSections or attach throws.
    module->registered_ = true;
    module->protectSections();
    module->attach();
    return module;
}

PeModule::~PeModule() {
    const ThreadEnvironment::LoaderLock lock;
    // No thread gets a notice from now on, also those that got the attach.
    if (takesThreadNotices_) ThreadEnvironment::removeThreadNotices(this);
    // The destroying thread may not be the one that loaded the module, so it gets its environment
    // before DLL code runs.
    if (attached_) {
        ThreadEnvironment::enter();
        callEntry(kProcessDetach);
    }
    if (registered_) LoadedImages::remove(base_);
    if (hasTlsSlot_) ThreadEnvironment::removeTls(tlsSlot_);
    // A base of 0 means map never succeeded, so there is nothing to unmap.
    if (base_ != 0) munmap(reinterpret_cast<void*>(base_), headers_.sizeOfImage);
}

// The image goes to its preferred base when that is free, elsewhere if not.
void PeModule::map(std::span<const std::uint8_t> file) {
    // Without MAP_FIXED the preferred base is only a hint, and relocate makes up for any other
    // address. The pages start read-write so that layOutImage and relocate can write to them.
    void* memory =
        mmap(reinterpret_cast<void*>(std::uintptr_t{headers_.imageBase}), headers_.sizeOfImage,
             PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw PeError("cannot map " + std::to_string(headers_.sizeOfImage) +
                      " bytes: " + std::strerror(errno));
    }
    base_ = reinterpret_cast<std::uintptr_t>(memory);
    layOutImage(headers_, file, {static_cast<std::uint8_t*>(memory), headers_.sizeOfImage});
}

void PeModule::relocate() {
    // The subtraction is 32-bit and wraps. With imageBase 0x10000000 and base 0x0F000000 the delta
    // is 0xFF000000, and adding it to a word subtracts 0x01000000.
    const std::uint32_t delta = static_cast<std::uint32_t>(base_) - headers_.imageBase;
    if (delta == 0) return;
    if (headers_.relocationsStripped) {
        throw PeError("the image has no relocations and its base " + hex(headers_.imageBase) +
                      " is taken");
    }
    // Each RVA names an unaligned 32-bit absolute address, hence the copies through memcpy.
    for (const std::uint32_t rva : tables_.relocations) {
        std::uint32_t word;
        std::memcpy(&word, address(rva), sizeof word);
        word += delta;
        std::memcpy(address(rva), &word, sizeof word);
    }
}

// The first pass adds the stub names in import order, and seal fixes the stub addresses. The
// second pass then gives the n-th unbound import stub n. An import by ordinal has an empty name
// and always gets a stub.
void PeModule::bindImports() {
    std::vector<void*> targets;
    targets.reserve(tables_.imports.size());
    for (const PeImport& import : tables_.imports) {
        const Shim* shim = import.name.empty() ? nullptr : findShim(import.library, import.name);
        targets.push_back(shim == nullptr ? nullptr : shim->address);
        if (shim == nullptr) stubs_.add(import.displayName());
    }
    stubs_.seal();
    std::size_t nextStub = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        void* target = targets[i] != nullptr ? targets[i] : stubs_.address(nextStub++);
        const auto word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target));
        std::memcpy(address(tables_.imports[i].slotRva), &word, sizeof word);
    }
}

// The module's TLS template, which each thread's environment copies, and
// its slot number in the module's index.
void PeModule::prepareTls() {
    // With no TLS directory, hasTlsSlot_ stays false and the destructor removes no slot.
    if (!tables_.tls) return;
    const PeTls& tls = *tables_.tls;
    tlsSlot_ = ThreadEnvironment::addTls(address(tls.templateRva), tls.templateSize, tls.zeroFill);
    hasTlsSlot_ = true;
    // The slot number goes into the DLL's own index variable, where its code looks for it; an
    // indexRva of 0 means it has none.
    if (tls.indexRva != 0) std::memcpy(address(tls.indexRva), &tlsSlot_, sizeof tlsSlot_);
}

void PeModule::protectSections() {
    win32::Dword previous = 0;
    const auto protect = [&](std::uint32_t rva, std::uint32_t size, win32::PageProtection how) {
        if (!LoadedImages::protect(base_ + rva, size, static_cast<win32::Dword>(how), previous)) {
            throw PeError("cannot set the protection of RVA " + hex(rva) + ": " +
                          std::strerror(errno));
        }
    };
    // The whole image, headers and gaps included, is made read-only first. Each mapped section
    // then overrides that protection for its own range.
    protect(0, headers_.sizeOfImage, win32::PageProtection::ReadOnly);
    for (const PeSection& section : headers_.sections) {
        if (section.mappedSize != 0) {
            protect(section.rva, section.mappedSize, sectionProtection(section));
        }
    }
}

// Once the process attach has started, destruction owes a detach, also
// when DllMain refuses. Threads that get their environment afterwards get
// the thread notices.
void PeModule::attach() {
    ThreadEnvironment::enter();
    // The flag is set before the call, so if DllMain refuses and load throws, the destructor still
    // runs the detach.
    attached_ = true;
    if (callEntry(kProcessAttach) == 0) throw PeError("DllMain refused the process attach");
    // Thread notices are registered only after a successful attach.
    ThreadEnvironment::addThreadNotices(this, &PeModule::threadNotice);
    takesThreadNotices_ = true;
}

// ThreadEnvironment calls this static trampoline with the module as void*.
void PeModule::threadNotice(void* module, std::uint32_t reason) {
    static_cast<PeModule*>(module)->callEntry(reason);
}

// TLS callbacks first, then the entry point, as Windows does for every
// reason; its answer, or 1 when there is no entry point.
std::int32_t PeModule::callEntry(std::uint32_t reason) {
    // The module handle passed to DLL code is its base address.
    void* const module = reinterpret_cast<void*>(base_);
    if (tables_.tls) {
        for (const std::uint32_t rva : tables_.tls->callbackRvas) {
            // The callbacks' answers are ignored; only the entry point's answer counts.
            reinterpret_cast<EntryFunction>(address(rva))(module, reason, nullptr);
        }
    }
    // With no entry point the answer is 1, so the attach succeeds.
    if (headers_.entryPoint == 0) return 1;
    return reinterpret_cast<EntryFunction>(address(headers_.entryPoint))(module, reason, nullptr);
}

void* PeModule::exportAddress(const PeExport* entry) const {
    // A missing entry and an entry with RVA 0 both give null rather than the image base.
    return entry == nullptr || entry->rva == 0 ? nullptr : address(entry->rva);
}

void* PeModule::findExport(std::string_view name) const {
    return exportAddress(pe::findExport(tables_, name));
}

void* PeModule::findExport(std::uint32_t ordinal) const {
    return exportAddress(pe::findExport(tables_, ordinal));
}

std::vector<std::string> PeModule::unboundImports() const {
    std::vector<std::string> names;
    // The names come in stub order, which is the import order of the unbound imports.
    for (std::size_t i = 0; i < stubs_.size(); ++i) names.push_back(stubs_.name(i));
    return names;
}

}  // namespace pe

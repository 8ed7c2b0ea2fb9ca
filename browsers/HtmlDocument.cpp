#include "browsers/HtmlDocument.h"

#include "browsers/BookmarkTree.h"

#include <algorithm>
#include <csetjmp>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t BlockSize = 4u << 20;
constexpr std::size_t Alignment = 16;
// How many allocations pass between two looks at the stop request.
constexpr unsigned StopCheckInterval = 4096;

enum class TAbandon { No, OverBudget, Cancelled };

} // namespace

// Bump allocation from large blocks; nothing is freed before the whole arena goes. The blocks
// ask for huge pages: a parse touches a great deal of fresh memory, and faulting it in 4 KiB at
// a time costs more than the parse itself.
class THtmlArena {
public:
    THtmlArena(std::size_t Budget, std::stop_token Stop) : FBudget(Budget), FStop(std::move(Stop)) {
        // Every block is at least BlockSize and all of them fit the budget: the list never grows
        // while the parser runs, where nothing may throw.
        FBlocks.reserve(Budget / BlockSize + 2);
    }
    ~THtmlArena() {
        for (const auto& [block, size] : FBlocks)
            ::munmap(block, size);
    }
    THtmlArena(const THtmlArena&) = delete;
    THtmlArena& operator=(const THtmlArena&) = delete;

    // Called by the parser (C code): gives up through the jump buffer, never by an exception.
    static void* Allocate(void* Arena, size_t Size) {
        return static_cast<THtmlArena*>(Arena)->Take(Size);
    }
    static void Release(void* Arena, void* Pointer) {
        if (Pointer)
            static_cast<THtmlArena*>(Arena)->GiveBack(Pointer);
    }

    std::jmp_buf Escape;
    TAbandon Abandoned = TAbandon::No;

private:
    // Small pieces come in sizes of powers of two, each behind a header naming its size class,
    // so that the many short-lived buffers of the parser are used again once given back.
    struct alignas(Alignment) THeader {
        std::size_t SizeClass;
    };
    struct TFreePiece {
        TFreePiece* Next;
    };
    static constexpr std::size_t SmallestClass = 4; // 16 bytes
    static constexpr std::size_t LargestClass = 16; // 64 KiB

    void* Take(std::size_t Size) {
        if (++FAllocations % StopCheckInterval == 0 && FStop.stop_requested())
            Abandon(TAbandon::Cancelled);
        std::size_t sizeClass = SmallestClass;
        while ((std::size_t(1) << sizeClass) < Size && sizeClass <= LargestClass)
            ++sizeClass;
        if (sizeClass <= LargestClass && FFree[sizeClass]) {
            TFreePiece* piece = FFree[sizeClass];
            FFree[sizeClass] = piece->Next;
            return piece;
        }
        const std::size_t bytes = sizeClass <= LargestClass
                                      ? std::size_t(1) << sizeClass
                                      : (Size + Alignment - 1) & ~(Alignment - 1);
        const std::size_t whole = sizeof(THeader) + bytes;
        if (whole > FLeft)
            NewBlock(whole);
        auto* header = reinterpret_cast<THeader*>(FNext);
        header->SizeClass = sizeClass;
        FNext += whole;
        FLeft -= whole;
        return header + 1;
    }

    void GiveBack(void* Pointer) {
        const std::size_t sizeClass = (static_cast<THeader*>(Pointer) - 1)->SizeClass;
        if (sizeClass > LargestClass)
            return; // large pieces stay until the arena goes
        auto* piece = static_cast<TFreePiece*>(Pointer);
        piece->Next = FFree[sizeClass];
        FFree[sizeClass] = piece;
    }

    void NewBlock(std::size_t AtLeast) {
        const std::size_t size = std::max(BlockSize, (AtLeast + BlockSize - 1) & ~(BlockSize - 1));
        if (FUsed + size > FBudget)
            Abandon(TAbandon::OverBudget);
        void* block =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            Abandon(TAbandon::OverBudget);
        ::madvise(block, size, MADV_HUGEPAGE); // a hint; without huge pages it is slower, no more
        FBlocks.emplace_back(block, size);
        FUsed += size;
        FNext = static_cast<char*>(block);
        FLeft = size;
    }

    [[noreturn]] void Abandon(TAbandon Why) {
        Abandoned = Why;
        std::longjmp(Escape, 1);
    }

    std::size_t FBudget;
    std::stop_token FStop;
    std::vector<std::pair<void*, std::size_t>> FBlocks;
    std::size_t FUsed = 0;
    char* FNext = nullptr;
    std::size_t FLeft = 0;
    unsigned FAllocations = 0;
    TFreePiece* FFree[LargestClass + 1] = {};
};

namespace {

// The parse between the jump buffer and the parser: no object with a destructor lives in this
// frame, so the jump out of the allocator skips nothing that needs ending.
GumboOutput* ParseInArena(THtmlArena* Arena, const GumboOptions* Options, const char* Text,
                          std::size_t Length) {
    if (setjmp(Arena->Escape) != 0)
        return nullptr;
    return gumbo_parse_with_options(Options, Text, Length);
}

} // namespace

THtmlDocument::THtmlDocument(const std::string& Text, std::size_t MemoryBudget,
                             const TBookmarkProgress& Progress)
    : FArena(std::make_unique<THtmlArena>(MemoryBudget, Progress.Stop)) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &THtmlArena::Allocate;
    options.deallocator = &THtmlArena::Release;
    options.userdata = FArena.get();
    options.max_errors = 0; // loose files make many; none is needed
    FOutput = ParseInArena(FArena.get(), &options, Text.data(), Text.size());
    if (FArena->Abandoned == TAbandon::Cancelled)
        throw EBookmarkCancelled();
    if (!FOutput)
        throw EBookmarkError("The bookmark file is too large: reading it would take more than " +
                             std::to_string(MemoryBudget >> 20) + " MB of memory.");
}

THtmlDocument::~THtmlDocument() = default; // the output lives in the arena

std::size_t DefaultParseBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::size_t memory = pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) *
                                                               static_cast<std::size_t>(pageSize)
                                                         : std::size_t(1) << 30;
    return std::clamp(memory / 4, std::size_t(256) << 20, std::size_t(2) << 30);
}

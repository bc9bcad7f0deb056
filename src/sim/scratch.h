// Working memory the phases of a step lend each other. Each phase needs
// some arrays of its own for its own duration only: the binning its counts
// per part and cell, the search its accepted candidates per slot (from its
// counting walk to its making walk), the relaxation every particle's state
// and its tiles' lists. One block holds each phase's arrays in turn: a phase
// takes it when it starts, and what an earlier phase left there is gone.
// At 50,000 particles that is 1.2 MB (the search's need) where separate
// arrays would hold 2.6 MB all the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace fluid::detail {

class scratch {
public:
    // Starts a phase's use of the block: room for arrays of `bytes` in all,
    // each padded as take pads it.
    void begin(std::size_t bytes) {
        if (bytes > size_ || !block_) {
            if (bytes < line) bytes = line;  // never empty: arrays of none are somewhere too
            // Nothing in it is kept: the old block goes before the new one
            // comes, and pages never written are never made resident.
            block_.reset();
            block_.reset(new (std::align_val_t{line}) std::byte[bytes]);
            size_ = bytes;
        }
        used_ = 0;
    }

    // The room take(n) needs for n objects of T.
    template <class T>
    static constexpr std::size_t room(std::size_t n) {
        return (n * sizeof(T) + line - 1) / line * line;
    }

    // The next n objects of T in the block, new (uninitialised), each array
    // on a cache line of its own.
    template <class T>
    T* take(std::size_t n) {
        static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                      "the block holds plain values");
        static_assert(alignof(T) <= line, "aligned to a cache line at most");
        std::byte* at = block_.get() + used_;
        used_ += room<T>(n);
        if (used_ > size_) throw std::bad_alloc();  // a phase taking more than it began with
        return ::new (static_cast<void*>(at)) T[n];
    }

private:
    static constexpr std::size_t line = 64;
    struct aligneddelete {
        void operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t{line}); }
    };
    std::unique_ptr<std::byte[], aligneddelete> block_;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

}  // namespace fluid::detail

// Handing values from one thread to another without a lock and without ever
// making the writer wait: a slot that is read whole or not at all, and a
// ring of them that the reader drains in order.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <type_traits>

// A value one thread publishes and another reads whole: the sequence number
// is odd while the value is being written, and a reader who sees it change
// under its hands knows its copy is torn. Every word is stored with release
// and loaded with acquire (free on x86) rather than fenced, which
// ThreadSanitizer cannot follow.
template <class T>
class SeqSlot {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(std::uint64_t) == 0);
    static constexpr std::size_t words = sizeof(T) / sizeof(std::uint64_t);

public:
    // Writer only; tags count up from 1.
    void store(const T& value, std::uint64_t tag)
    {
        std::array<std::uint64_t, words> raw;
        std::memcpy(raw.data(), &value, sizeof(T));
        sequence.store(2 * tag - 1, std::memory_order_relaxed);
        for (std::size_t i = 0; i < words; ++i)
            data[i].store(raw[i], std::memory_order_release);
        sequence.store(2 * tag, std::memory_order_release);
    }

    // The value stored under `tag`, unless it is being overwritten or gone.
    std::optional<T> load(std::uint64_t tag) const
    {
        const std::uint64_t before = sequence.load(std::memory_order_acquire);
        if (before != 2 * tag)
            return std::nullopt;
        const T value = copy();
        if (sequence.load(std::memory_order_relaxed) != before)
            return std::nullopt;
        return value;
    }

    // The latest value stored whole (zeros before the first store).
    T loadLatest() const
    {
        for (;;) {
            const std::uint64_t before = sequence.load(std::memory_order_acquire);
            if (before & 1) {
                std::this_thread::yield();  // the writer was stopped halfway
                continue;
            }
            const T value = copy();
            if (sequence.load(std::memory_order_relaxed) == before)
                return value;
        }
    }

    void clear() { sequence.store(0, std::memory_order_relaxed); }

private:
    T copy() const
    {
        std::array<std::uint64_t, words> raw;
        for (std::size_t i = 0; i < words; ++i)
            raw[i] = data[i].load(std::memory_order_acquire);
        T value;
        std::memcpy(&value, raw.data(), sizeof(T));
        return value;
    }

    std::atomic<std::uint64_t> sequence{0};
    std::array<std::atomic<std::uint64_t>, words> data{};
};

// One thread pushes, another takes, in order. The writer never waits: a
// reader who falls more than the ring behind (stalled for seconds) loses the
// oldest values and sees the rest.
template <class T, std::uint64_t capacity>
class SnapshotRing {
public:
    // Not while the other thread runs.
    void clear()
    {
        for (SeqSlot<T>& slot : slots)
            slot.clear();
        written.store(0, std::memory_order_relaxed);
        taken = 0;
    }

    // Writer only.
    void push(const T& value)
    {
        const std::uint64_t index = written.load(std::memory_order_relaxed);
        slots[index % capacity].store(value, index + 1);
        written.store(index + 1, std::memory_order_release);
    }

    // Reader only: hands each value to `take`, oldest first, as long as
    // `ready` says it is due; the first one not due stays for a later call.
    template <class Ready, class Take>
    void takeWhile(Ready&& ready, Take&& take)
    {
        const std::uint64_t end = written.load(std::memory_order_acquire);
        if (end - taken > capacity)
            taken = end - capacity;
        for (; taken < end; ++taken) {
            const std::optional<T> value = slots[taken % capacity].load(taken + 1);
            if (!value)
                continue;  // overwritten while we read: lost with the stall
            if (!ready(*value))
                return;
            take(*value);
        }
    }

private:
    std::array<SeqSlot<T>, capacity> slots;
    std::atomic<std::uint64_t> written{0};
    std::uint64_t taken = 0;  // the reader's
};

#pragma once

// The run's lists of sum records, the storage their elements live in, and
// the ordered merge of one list into another.

#include "sumclass.h"

#include <cstddef>
#include <list>

// Storage for list elements that the run owns: a fixed number of slots,
// taken and given back one element at a time, so that the lists never touch
// the heap. Taking more slots than it has is a fault of the program, not a
// lack of memory: it says so on standard error and ends by an abort, as a
// failed assertion does.
class nodepool {
public:
    nodepool(const nodepool&) = delete;
    nodepool& operator=(const nodepool&) = delete;

    // A slot for an element of size bytes and alignment align.
    [[nodiscard]] void* take(std::size_t size, std::size_t align);
    // Gives back a slot that take gave.
    void give(void* slot) noexcept;

protected:
    // The storage: count slots of slotsize bytes at slots, each aligned to
    // slotalign.
    nodepool(unsigned char* slots, std::size_t count) noexcept : storage(slots), capacity(count) {}

public:
    // A slot is big enough for the element of a list of records, as
    // libstdc++ and libc++ make it: two links and the record.
    static constexpr std::size_t slotalign = alignof(void*) > alignof(sumclass) ? alignof(void*) : alignof(sumclass);
    static constexpr std::size_t slotsize =
        (2 * sizeof(void*) + sizeof(sumclass) + slotalign - 1) / slotalign * slotalign;

private:
    // Slots given back, each holding the next one's address.
    void* freed = nullptr;
    unsigned char* storage;
    std::size_t capacity;
    // Slots never taken yet follow the first used ones.
    std::size_t used = 0;
};

// A pool with room for count elements, in itself.
template <std::size_t count>
class sumpool : public nodepool {
public:
    sumpool() noexcept : nodepool(slots, count) {}

private:
    alignas(slotalign) unsigned char slots[count * slotsize];
};

// The allocator of the run's lists: slots of a pool, which it never throws
// for.
template <typename element>
class poolallocator {
public:
    using value_type = element;

    // NOLINTNEXTLINE(google-explicit-constructor): a list is made from its pool.
    poolallocator(nodepool& from) noexcept : pool(&from) {}
    template <typename other>
    // NOLINTNEXTLINE(google-explicit-constructor): the list's rebinding
    poolallocator(const poolallocator<other>& from) noexcept : pool(from.pool)
    {
    }

    [[nodiscard]] element* allocate(std::size_t n)
    {
        return static_cast<element*>(pool->take(n * sizeof(element), alignof(element)));
    }
    void deallocate(element* slot, std::size_t /*n*/) noexcept { pool->give(slot); }

    template <typename other>
    bool operator==(const poolallocator<other>& right) const noexcept
    {
        return pool == right.pool;
    }
    template <typename other>
    bool operator!=(const poolallocator<other>& right) const noexcept
    {
        return pool != right.pool;
    }

private:
    template <typename other>
    friend class poolallocator;
    nodepool* pool;
};

// A doubly linked list of records held by value, its elements in a pool.
using sumlist = std::list<sumclass, poolallocator<sumclass>>;

// Merges from into into, both in ascending order of sums and of one pool,
// by relinking from's records, never copying them: into then holds all of
// them in that order, a record of its own in front of one of from's with an
// equal sum, and from is empty.
void mergesums(sumlist& into, sumlist& from);

#pragma once

#include "security/ModernCipher.h"

#include <cstddef>
#include <new>
#include <utility>

// A value kept in libsodium's secure memory: locked in RAM where the system allows (never
// swapped out), between guard pages, and wiped when it is freed. For the keys a signed-in user
// holds: the master key of the original protection and the document's key digest.
template <class T> class CLockedValue {
public:
    template <class... Args> explicit CLockedValue(Args&&... args) : m_memory(RoundedSize()) {
        m_value = new (m_memory.Data()) T(std::forward<Args>(args)...);
    }
    ~CLockedValue() { m_value->~T(); } // the memory is then wiped as it is freed
    CLockedValue(const CLockedValue&) = delete;
    CLockedValue& operator=(const CLockedValue&) = delete;

    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    // The start of the value's memory (for tests that look at how it is held).
    const void* Address() const { return m_value; }

private:
    // The allocator places a block at the end of its pages: a size rounded up to the strictest
    // alignment keeps the value aligned.
    static constexpr std::size_t RoundedSize() {
        constexpr std::size_t a = alignof(std::max_align_t);
        return (sizeof(T) + a - 1) / a * a;
    }

    CSecureBytes m_memory;
    T* m_value = nullptr;
};

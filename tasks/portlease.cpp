/*
 * Builds the lease on the shared ActivityFlags word: Take swaps the bit in only while the word is
 * idle, and Return clears just that bit.
 */
#include "portlease.h"

#include "activity.h"

#include <utility>

namespace corvina {

std::optional<CPortLease> CPortLease::Take(uint32_t bit) {
    uint32_t idle = 0;
    // A zero bit is refused because a lease holding zero counts as not held; the swap fails
    // whenever any bit is set.
    if (bit == 0 || !ActivityFlags.compare_exchange_strong(idle, bit))
        return std::nullopt;
    return CPortLease(bit);
}

CPortLease CPortLease::Adopt(uint32_t bit) {
    return CPortLease(bit);
}

CPortLease::CPortLease(CPortLease&& other) noexcept : m_bit(std::exchange(other.m_bit, 0)) {}

CPortLease& CPortLease::operator=(CPortLease&& other) noexcept {
    if (this != &other) {
        Return();
        m_bit = std::exchange(other.m_bit, 0);
    }
    return *this;
}

CPortLease::~CPortLease() {
    Return();
}

void CPortLease::Return() {
    // exchange zeroes m_bit first, so a second Return or the destructor clears nothing.
    if (m_bit != 0)
        ActivityFlags.fetch_and(~std::exchange(m_bit, 0));
}

uint32_t CPortLease::Release() {
    return std::exchange(m_bit, 0);
}

} // namespace corvina

// The right to use the logger's port, held by one job at a time.
//
// A lease sets its ActivityFlags bit when it is taken on an idle word and
// clears it when it is returned (or destroyed), so the word others read says
// what holds the port without anybody setting or clearing bits by hand. A
// lease moves from the starter to the job and back; it is never copied.
#pragma once

#include <cstdint>
#include <optional>

namespace corvina {

class CPortLease {
public:
    CPortLease() = default;
    // Takes the port for bit when nothing holds it; nullopt otherwise.
    static std::optional<CPortLease> Take(uint32_t bit);
    // Takes over a bit already set by hand (legacy launchers, tests).
    static CPortLease Adopt(uint32_t bit);

    CPortLease(CPortLease&& other) noexcept;
    CPortLease& operator=(CPortLease&& other) noexcept;
    CPortLease(const CPortLease&) = delete;
    CPortLease& operator=(const CPortLease&) = delete;
    ~CPortLease();

    // Clears the bit; the lease holds nothing afterwards.
    void Return();
    // Gives the bit up without clearing it: whoever it goes to clears it.
    uint32_t Release();

    bool Held() const { return m_bit != 0; }
    uint32_t Bit() const { return m_bit; }

private:
    explicit CPortLease(uint32_t bit) : m_bit(bit) {}
    uint32_t m_bit = 0;
};

} // namespace corvina

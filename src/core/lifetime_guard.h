// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

namespace lorevane {

// Tells a coroutine, after each co_await, whether the object that started it still exists. The object holds a
// LifetimeGuard as its last member (so the guard ends before any other member goes); the coroutine takes a
// Lifetime from it before its first suspension and tests it after every one.
class Lifetime {
public:
    // Not tied to any guard: always alive.
    Lifetime()
        : m_alive(std::make_shared<const bool>(true))
    {
    }
    explicit operator bool() const { return *m_alive; }

private:
    friend class LifetimeGuard;
    explicit Lifetime(std::shared_ptr<const bool> alive)
        : m_alive(std::move(alive))
    {
    }
    std::shared_ptr<const bool> m_alive;
};

class LifetimeGuard {
public:
    LifetimeGuard() = default;
    ~LifetimeGuard() { *m_alive = false; }
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    Lifetime lifetime() const { return Lifetime(m_alive); }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lorevane

// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sample_library.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// How long a loan runs unless a switch moves its end.
inline constexpr std::int64_t kLoanSecs = 14 * 24 * 3600;

struct Loan {
    std::string contentCode;
    std::int64_t loanedAt = 0; // seconds since the epoch
    std::int64_t dueAt = 0;    // seconds since the epoch; 0: kLoanSecs after loanedAt
    std::int64_t due() const { return dueAt != 0 ? dueAt : loanedAt + kLoanSecs; }
};

struct ReadGrant {
    std::string reader;
    std::string contentCode;
    std::chrono::steady_clock::time_point expires;
};

struct Fault {
    std::string kind;   // see SimState::isFaultKind
    int status = 0;     // for "status"
    int remaining = -1; // answers still to spoil; -1: until cleared
};

// Everything that changes while the simulator runs: loans, web sessions, read tokens, fault switches and the
// request log. One mutex guards it all; the server's worker threads call in concurrently.
class SimState {
public:
    SimState(const SampleLibrary& library, std::chrono::seconds readTokenTtl);

    static bool isRoute(const std::string& route);
    static bool isFaultKind(const std::string& kind);
    static int redirectHops(const std::string& kind); // "redirect-N" → N, else 0

    std::vector<Loan> loans(const std::string& reader) const;
    bool hasLoan(const std::string& reader, const std::string& contentCode) const;
    // Replaces a reader's loans; books already lent keep their loan date. Unknown codes fail with a message.
    bool setLoans(const std::string& reader, const std::vector<std::string>& codes, std::string& error);
    bool borrow(const std::string& reader, const std::string& contentCode); // false when already lent
    // Moves the end of one loan from named values (reader, code, in: seconds from now, negative for the past,
    // or "minute" (60), "yesterday" (-86400), "default" (back to kLoanSecs after its start)), as the control
    // endpoint and the command line give them. Answers an error message, or the empty text on success.
    std::string configureDue(const std::map<std::string, std::string>& values);

    std::string openSession(const std::string& reader);
    std::optional<std::string> sessionReader(const std::string& sessionId) const;
    void closeSession(const std::string& sessionId);

    std::string issueReadToken(const std::string& reader, const std::string& contentCode);
    enum class GrantCheck { Valid, Unknown, Expired };
    GrantCheck readGrant(const std::string& readToken, ReadGrant& grant) const;
    // The read tokens issued since the start or the last full reset (the last 20000), expired ones included,
    // oldest first: what a test needs to prove that none of them was kept or logged by the client.
    std::vector<std::string> issuedReadTokens() const;

    // Sets or clears one route's fault from named values (route, kind, status, count), as the control
    // endpoint and the command line give them. Answers an error message, or the empty text on success.
    std::string configureFault(const std::map<std::string, std::string>& values);
    void setFault(const std::string& route, const Fault& fault);
    void clearFault(const std::string& route);
    // The fault to apply to one answer of the route, counting it down. A cross-origin redirect is not applied
    // to a request that already arrived on the second origin.
    std::optional<Fault> takeFault(const std::string& route, bool onSecondOrigin);
    nlohmann::ordered_json faults() const;
    void setOutage(bool on);
    bool outage() const;
    // Whether the web application's service worker answers its own navigations (off at start, unless the
    // command line says otherwise, and after a full reset).
    void setServiceWorkerNavigations(bool on);
    bool serviceWorkerNavigations() const;
    void resetFaults(); // faults off, outage off, stalled answers released
    void resetAll();    // also loans, sessions, read tokens, the request log and the service worker switch

    // Stalled answers wait until their route's fault is changed or cleared, or the server stops.
    std::uint64_t stallEpoch(const std::string& route) const;
    bool waitWhileStalled(const std::string& route, std::uint64_t epoch, std::chrono::milliseconds slice);
    void shutDown();

    void record(nlohmann::ordered_json entry);
    nlohmann::ordered_json requests() const;
    std::size_t clearRequests();

private:
    void initialLoans();
    void releaseStalls(const std::string& route);

    const SampleLibrary& m_library;
    const std::chrono::seconds m_readTokenTtl;
    mutable std::mutex m_mutex;
    std::condition_variable m_stallChanged;
    std::map<std::string, std::vector<Loan>> m_loans;
    std::map<std::string, std::string> m_sessions;
    std::map<std::string, ReadGrant> m_grants;
    std::deque<std::string> m_issuedReadTokens;
    std::map<std::string, Fault> m_faults;
    std::map<std::string, std::uint64_t> m_stallEpochs;
    bool m_outage = false;
    bool m_serviceWorkerNavigations = false;
    bool m_stopping = false;
    std::deque<nlohmann::ordered_json> m_requests;
    std::uint64_t m_requestSeq = 0;
};

} // namespace sim

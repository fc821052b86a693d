// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim_state.h"

#include "sim_token.h"

#include <QDateTime>

#include <algorithm>

namespace sim {

namespace {

// Keeps the simulator's changing state in maps and queues behind one mutex. Public methods that
// touch this state take the lock themselves; the mutex is not recursive, so none may call another
// locking method while holding it, and the private helpers rely on their caller's lock instead.
// Faults enter through configureFault, which checks the named values and passes on to setFault or
// clearFault; takeFault then gives a copy to one answer and counts it down. A stalled answer reads
// stallEpoch first and then repeats waitWhileStalled until the route's epoch moves or shutDown is
// called.
const char* const kRoutes[] = {"borrow-list", "read-content", "get-content", "cover", "page", "borrow"};
// Bounds the memory of a long run: record drops the oldest entry beyond this number, so the first
// entry kept may carry a seq well above 1.
constexpr std::size_t kMaxLoggedRequests = 20000;

} // namespace

// Runs initialLoans without the mutex, which is fine here because no other thread can know the
// object yet.
SimState::SimState(const SampleLibrary& library, std::chrono::seconds readTokenTtl)
    : m_library(library)
    , m_readTokenTtl(readTokenTtl)
{
    initialLoans();
}

// The caller holds m_mutex, except in the constructor. Every reader of the library gets an entry,
// even one with no loans; configureDue depends on this to tell an unknown reader from a reader
// without books.
void SimState::initialLoans()
{
    m_loans.clear();
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    for (const auto& r : m_library.readers()) {
        auto& loans = m_loans[r.code];
        // Spreads the start times one day apart, oldest first. Three loans start 6, 5 and 4 days
        // ago; with eight the first starts 16 days ago, which is already past kLoanSecs.
        std::int64_t daysAgo = 2 * std::int64_t(r.initialLoans.size());
        for (const auto& code : r.initialLoans)
            loans.push_back({code, now - (daysAgo--) * 24 * 3600});
    }
}

bool SimState::isRoute(const std::string& route)
{
    return std::find(std::begin(kRoutes), std::end(kRoutes), route) != std::end(kRoutes);
}

// The prefix has 9 characters, so a length of 10 or 11 leaves one or two digits. "redirect-20"
// gives 20 and "redirect-05" gives 5, while "redirect-0" and "redirect-21" give 0, which
// isFaultKind takes as not a fault.
int SimState::redirectHops(const std::string& kind)
{
    if (kind.rfind("redirect-", 0) != 0 || kind.size() > 11 || kind.size() < 10)
        return 0;
    const std::string digits = kind.substr(9);
    // std::stoi would accept a sign or leading space and would throw on text without digits, so
    // only plain digits get through to it.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int n = std::stoi(digits);
    return n >= 1 && n <= 20 ? n : 0;
}

// "none" and "clear" are not kinds: configureFault handles them before it asks here.
bool SimState::isFaultKind(const std::string& kind)
{
    return kind == "status" || kind == "wrong-content-type" || kind == "oversize-json" ||
           kind == "truncated" || kind == "stall" || kind == "cross-origin-redirect" ||
           kind == "foreign-covers" || kind == "endless" || kind == "endless-chunked" || kind == "drip" ||
           kind == "huge-length" || kind == "huge-image" || kind == "gzip-label" || redirectHops(kind) > 0;
}

// Returns a copy, so the caller can go on using the list after the lock is gone and other threads
// change the loans.
std::vector<Loan> SimState::loans(const std::string& reader) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_loans.find(reader);
    return it == m_loans.end() ? std::vector<Loan>{} : it->second;
}

// Looks only for the entry and not at its end, so a loan past its due time still counts as one.
bool SimState::hasLoan(const std::string& reader, const std::string& contentCode) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_loans.find(reader);
    return it != m_loans.end() && std::any_of(it->second.begin(), it->second.end(),
                                              [&](const Loan& l) { return l.contentCode == contentCode; });
}

bool SimState::setLoans(const std::string& reader, const std::vector<std::string>& codes, std::string& error)
{
    if (!m_library.reader(reader)) {
        error = "unknown reader: " + reader;
        return false;
    }
    // All codes are checked before anything is changed, so one bad code leaves the reader's loans
    // as they were.
    for (const auto& c : codes) {
        if (!m_library.book(c)) {
            error = "unknown content code: " + c;
            return false;
        }
    }
    std::lock_guard lock(m_mutex);
    auto& loans = m_loans[reader];
    std::vector<Loan> next;
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // The new list follows the order of codes and drops repeats: A, B, A becomes A, B. An empty
    // list takes all loans away.
    for (const auto& c : codes) {
        if (std::any_of(next.begin(), next.end(), [&](const Loan& l) { return l.contentCode == c; }))
            continue;
        const auto old =
            std::find_if(loans.begin(), loans.end(), [&](const Loan& l) { return l.contentCode == c; });
        // Copies the whole old entry, so an end moved by configureDue survives along with the loan
        // date.
        next.push_back(old != loans.end() ? *old : Loan{c, now});
    }
    loans = std::move(next);
    return true;
}

// The check and the insertion share one lock, so two simultaneous requests for the same book
// cannot both add it. Neither the reader nor the code is looked up in the library here.
bool SimState::borrow(const std::string& reader, const std::string& contentCode)
{
    std::lock_guard lock(m_mutex);
    auto& loans = m_loans[reader];
    if (std::any_of(loans.begin(), loans.end(), [&](const Loan& l) { return l.contentCode == contentCode; }))
        return false;
    loans.push_back({contentCode, QDateTime::currentSecsSinceEpoch()});
    return true;
}

std::string SimState::configureDue(const std::map<std::string, std::string>& values)
{
    auto value = [&](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };
    const std::string reader = value("reader");
    const std::string code = value("code");
    const std::string in = value("in");
    std::int64_t offset = 0;
    bool reset = false;
    if (in == "minute") {
        offset = 60;
    } else if (in == "yesterday") {
        offset = -24 * 3600;
    } else if (in == "default") {
        reset = true;
    } else {
        // The whole text must be a number: "-3600" puts the end an hour ago, while "90x" is
        // refused because only two of its three characters were read. Text longer than 12
        // characters leaves offset at 0 and is refused below, which also keeps the later sum far
        // from overflow.
        std::size_t used = 0;
        try {
            offset = in.size() <= 12 ? std::stoll(in, &used) : 0;
        } catch (const std::exception&) {
            used = 0;
        }
        if (in.empty() || used != in.size() || offset == 0)
            return "in must be a non-zero number of seconds, minute, yesterday or default";
    }
    std::lock_guard lock(m_mutex);
    const auto readerLoans = m_loans.find(reader);
    if (readerLoans == m_loans.end())
        return "unknown reader \"" + reader + "\"";
    const auto loan = std::find_if(readerLoans->second.begin(), readerLoans->second.end(),
                                   [&](const Loan& l) { return l.contentCode == code; });
    if (loan == readerLoans->second.end())
        return "\"" + code + "\" is not lent to " + reader;
    // The offset counts from the present moment, not from the loan's current end. Writing 0 makes
    // Loan::due() fall back to loanedAt plus kLoanSecs.
    loan->dueAt = reset ? 0 : QDateTime::currentSecsSinceEpoch() + offset;
    return {};
}

// Each call adds a session of its own, so one reader can be signed in several times and closing
// one session leaves the others open.
std::string SimState::openSession(const std::string& reader)
{
    const std::string id = token::random(24);
    std::lock_guard lock(m_mutex);
    m_sessions[id] = reader;
    return id;
}

std::optional<std::string> SimState::sessionReader(const std::string& sessionId) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return std::nullopt;
    return it->second;
}

void SimState::closeSession(const std::string& sessionId)
{
    std::lock_guard lock(m_mutex);
    m_sessions.erase(sessionId);
}

std::string SimState::issueReadToken(const std::string& reader, const std::string& contentCode)
{
    const std::string t = token::random(24);
    // A steady clock keeps the lifetime of a grant independent of changes to the system time.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    // Drop grants that ran out so a long benchmark does not grow the map without end.
    for (auto it = m_grants.begin(); it != m_grants.end();)
        it = it->second.expires < now ? m_grants.erase(it) : std::next(it);
    m_grants[t] = {reader, contentCode, now + m_readTokenTtl};
    m_issuedReadTokens.push_back(t);
    // This history is separate from m_grants: a token that falls out of it can still be redeemed
    // until it expires.
    if (m_issuedReadTokens.size() > 20000)
        m_issuedReadTokens.pop_front();
    return t;
}

std::vector<std::string> SimState::issuedReadTokens() const
{
    std::lock_guard lock(m_mutex);
    return {m_issuedReadTokens.begin(), m_issuedReadTokens.end()};
}

// Fills grant only when the answer is Valid, and does not use the token up. An expired token
// answers Expired until the next issueReadToken sweeps it away, and Unknown after that.
SimState::GrantCheck SimState::readGrant(const std::string& readToken, ReadGrant& grant) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_grants.find(readToken);
    if (it == m_grants.end())
        return GrantCheck::Unknown;
    if (it->second.expires < std::chrono::steady_clock::now())
        return GrantCheck::Expired;
    grant = it->second;
    return GrantCheck::Valid;
}

// The caller holds m_mutex. Moving the epoch is what ends a wait; notify_all is needed because
// waiters of all routes share one condition variable and each must check its own route.
void SimState::releaseStalls(const std::string& route)
{
    ++m_stallEpochs[route];
    m_stallChanged.notify_all();
}

// Works on its own Fault and takes no lock until setFault or clearFault, so a refused request
// leaves the route's present fault in force.
std::string SimState::configureFault(const std::map<std::string, std::string>& values)
{
    auto value = [&](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };
    // At most 9 characters always fit an int, and used must reach the end, so "404x" is refused.
    // On failure out may already have been written; the callers then discard the fault.
    auto number = [](const std::string& text, int& out) {
        if (text.empty() || text.size() > 9)
            return false;
        std::size_t used = 0;
        try {
            out = std::stoi(text, &used);
        } catch (const std::exception&) {
            return false;
        }
        return used == text.size();
    };

    const std::string route = value("route");
    const std::string kind = value("kind");
    if (!isRoute(route))
        return "unknown route \"" + route +
               "\" (borrow-list, read-content, get-content, cover, page or borrow)";
    if (kind == "none" || kind == "clear") {
        clearFault(route);
        return {};
    }
    if (!isFaultKind(kind))
        return "unknown fault kind \"" + kind +
               "\" (status, wrong-content-type, oversize-json, truncated, stall, redirect-N, "
               "cross-origin-redirect, foreign-covers, endless, endless-chunked, drip, huge-length, "
               "huge-image, gzip-label or "
               "none)";
    Fault fault{kind, 0, -1};
    if (kind == "status" &&
        (!number(value("status"), fault.status) || fault.status < 400 || fault.status > 599))
        return "kind=status needs status=400..599";
    if (kind == "oversize-json" && route != "borrow-list" && route != "read-content" && route != "borrow")
        return "oversize-json applies only to the JSON routes borrow-list, read-content and borrow";
    if (kind == "foreign-covers" && route != "borrow-list")
        return "foreign-covers applies only to the route borrow-list";
    if (kind == "huge-image" && route != "cover")
        return "huge-image applies only to the route cover";
    // Without a count the fault keeps its -1 and stays. A count of 0 or -2 is refused, since
    // takeFault would never count either of them down.
    if (!value("count").empty() &&
        (!number(value("count"), fault.remaining) || (fault.remaining < 1 && fault.remaining != -1)))
        return "count must be a positive number of answers, or -1 for a fault that stays";
    setFault(route, fault);
    return {};
}

// Replaces the old fault with its remaining count, and releases stalled answers even when the same
// fault is set again.
void SimState::setFault(const std::string& route, const Fault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults[route] = fault;
    releaseStalls(route);
}

void SimState::clearFault(const std::string& route)
{
    std::lock_guard lock(m_mutex);
    m_faults.erase(route);
    releaseStalls(route);
}

std::optional<Fault> SimState::takeFault(const std::string& route, bool onSecondOrigin)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(route);
    if (it == m_faults.end())
        return std::nullopt;
    // Leaves before the countdown, so a redirected request that comes back on the second origin
    // does not use up a second count.
    if (onSecondOrigin && it->second.kind == "cross-origin-redirect")
        return std::nullopt;
    // The copy must be made before the erase. With count=2 the first answer leaves 1 and the
    // second reaches 0 and removes the fault; -1 is never counted down.
    Fault f = it->second;
    if (it->second.remaining > 0 && --it->second.remaining == 0)
        m_faults.erase(it); // a spent one-shot fault; stalls it caused keep waiting until the route changes
    return f;
}

// pages::control reads these same keys, and its at() calls throw when one is missing, so names
// must change in both places.
nlohmann::ordered_json SimState::faults() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [route, f] : m_faults) {
        nlohmann::ordered_json item = {{"route", route}, {"kind", f.kind}};
        if (f.kind == "status")
            item["status"] = f.status;
        item["count"] = f.remaining;
        list.push_back(std::move(item));
    }
    return {{"outage", m_outage}, {"faults", std::move(list)}};
}

void SimState::setOutage(bool on)
{
    std::lock_guard lock(m_mutex);
    m_outage = on;
}

bool SimState::outage() const
{
    std::lock_guard lock(m_mutex);
    return m_outage;
}

void SimState::setServiceWorkerNavigations(bool on)
{
    std::lock_guard lock(m_mutex);
    m_serviceWorkerNavigations = on;
}

bool SimState::serviceWorkerNavigations() const
{
    std::lock_guard lock(m_mutex);
    return m_serviceWorkerNavigations;
}

void SimState::resetFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_outage = false;
    // Goes through all routes rather than m_faults, because a spent fault is no longer in the map
    // while answers it stalled may still be waiting.
    for (const char* r : kRoutes)
        ++m_stallEpochs[r];
    m_stallChanged.notify_all();
}

void SimState::resetAll()
{
    // Has to come before the lock below, since resetFaults takes the same mutex.
    resetFaults();
    std::lock_guard lock(m_mutex);
    initialLoans();
    m_serviceWorkerNavigations = false;
    m_sessions.clear();
    m_grants.clear();
    // m_requestSeq is not set back, so numbers in the request log keep rising across a reset.
    m_issuedReadTokens.clear();
    m_requests.clear();
}

// A route never changed so far answers 0, the same value operator[] creates in waitWhileStalled.
// Read it before the first wait: a change made in between then ends that wait at once.
std::uint64_t SimState::stallEpoch(const std::string& route) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_stallEpochs.find(route);
    return it == m_stallEpochs.end() ? 0 : it->second;
}

// Waits for at most one slice and returns true when the answer is still stalled, so the caller can
// look at other things between slices. False means the route changed or the server is stopping.
bool SimState::waitWhileStalled(const std::string& route, std::uint64_t epoch,
                                std::chrono::milliseconds slice)
{
    std::unique_lock lock(m_mutex);
    auto released = [&] { return m_stopping || m_stallEpochs[route] != epoch; };
    m_stallChanged.wait_for(lock, slice, released);
    return !released();
}

// Nothing here clears m_stopping again, so every later waitWhileStalled returns false immediately.
void SimState::shutDown()
{
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_stallChanged.notify_all();
}

void SimState::record(nlohmann::ordered_json entry)
{
    std::lock_guard lock(m_mutex);
    // seq is put in first so that it leads the ordered object. An entry with a seq of its own
    // would overwrite it.
    nlohmann::ordered_json e = {{"seq", ++m_requestSeq}};
    e.update(entry);
    m_requests.push_back(std::move(e));
    if (m_requests.size() > kMaxLoggedRequests)
        m_requests.pop_front();
}

nlohmann::ordered_json SimState::requests() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : m_requests)
        list.push_back(e);
    return list;
}

std::size_t SimState::clearRequests()
{
    std::lock_guard lock(m_mutex);
    const std::size_t n = m_requests.size();
    m_requests.clear();
    return n;
}

} // namespace sim

#pragma once

#include "core/errors.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace lorevane {

// A stream with any number of listeners. Each value is delivered in a later turn of the event loop, in the order
// added, to the listeners subscribed when it was added and still subscribed then; a value added while nobody
// listens is lost. Adding after close() fails.
template <typename T>
class BroadcastStream {
    struct State {
        struct Listener {
            quint64 id;
            std::function<void(const T&)> onData;
        };
        std::vector<Listener> listeners;
        quint64 nextId = 1;
        bool closed = false;
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        void cancel()
        {
            if (auto state = m_state.lock())
                std::erase_if(state->listeners, [id = m_id](const auto& l) { return l.id == id; });
            m_state.reset();
        }
        bool isActive() const
        {
            auto state = m_state.lock();
            return state && std::any_of(state->listeners.begin(), state->listeners.end(),
                                        [id = m_id](const auto& l) { return l.id == id; });
        }

    private:
        friend class BroadcastStream;
        Subscription(std::weak_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
        std::weak_ptr<State> m_state;
        quint64 m_id = 0;
    };

    Subscription listen(std::function<void(const T&)> onData)
    {
        const quint64 id = m_state->nextId++;
        m_state->listeners.push_back({id, std::move(onData)});
        return Subscription(m_state, id);
    }

    void add(const T& value)
    {
        if (m_state->closed)
            throw Exception(QStringLiteral("Bad state: Cannot add new events after calling close"));
        std::vector<quint64> ids;
        for (const auto& l : m_state->listeners)
            ids.push_back(l.id);
        if (ids.empty())
            return;
        std::weak_ptr<State> weak = m_state;
        QTimer::singleShot(0, [weak, ids = std::move(ids), value] {
            for (quint64 id : ids) {
                auto state = weak.lock();
                if (!state)
                    return;
                auto it = std::find_if(state->listeners.begin(), state->listeners.end(),
                                       [id](const auto& l) { return l.id == id; });
                if (it != state->listeners.end()) {
                    auto onData = it->onData; // a listener may cancel itself while running
                    onData(value);
                }
            }
        });
    }

    void close()
    {
        m_state->closed = true;
        m_state->listeners.clear();
    }
    bool isClosed() const { return m_state->closed; }
    bool hasListener() const { return !m_state->listeners.empty(); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace lorevane

// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/speech_engine.h"

#include <QStringList>

#include <utility>

namespace lorevane::test {

// A speech engine that speaks nothing: it records what it is asked, and the test says when an utterance ends.
class FakeSpeechEngine : public SpeechEngine {
public:
    explicit FakeSpeechEngine(Availability availability = Availability::Available)
        : m_availability(availability)
    {
    }

    // Another answer from the engine, as after a slow prepare().
    void answer(Availability availability)
    {
        // Stored before the signal goes out, so a slot that asks availability() already gets the
        // new answer.
        m_availability = availability;
        Q_EMIT availabilityChanged(availability);
    }
    // The utterance being spoken is spoken to its end, or fails.
    void finishUtterance() { Q_EMIT finished(std::exchange(m_current, 0)); }
    // The id is taken and cleared before the signal runs, so a slot sees speaking() false and may
    // call say() without a stopped() for the utterance that just ended.
    void failUtterance() { Q_EMIT failed(std::exchange(m_current, 0)); }

    void prepare(const QList<QLocale>& languages) override { preparedFor = languages; }
    Availability availability() const override { return m_availability; }
    QString unavailableReason() const override
    {
        return m_availability == Availability::Available ? QString()
                                                         : QStringLiteral("no engine in this test");
    }
    QList<QLocale> locales() const override { return preparedFor; }
    QString voiceName() const override { return QStringLiteral("fake"); }
    // A default QLocale until prepare() has been given a non-empty list.
    QLocale voiceLocale() const override { return preparedFor.value(0); }

    quint64 say(const QString& text) override
    {
        // A refused call returns 0, which no utterance has, and leaves the one being spoken alone.
        if (m_availability != Availability::Available || text.isEmpty())
            return 0;
        // Speaking again replaces the current utterance: after say("a") returned 1, say("b") first
        // emits stopped(1), then returns 2.
        if (const quint64 replaced = std::exchange(m_current, 0))
            Q_EMIT stopped(replaced);
        said.append(text);
        paused = false;
        m_current = ++m_last;
        return m_current;
    }
    void pause() override
    {
        // Without an utterance there is nothing to pause, so paused stays false.
        if (m_current != 0)
            paused = true;
    }
    void resume() override
    {
        // Counts just the calls that end a pause; a second resume() in a row changes nothing.
        if (m_current != 0 && paused) {
            paused = false;
            ++resumptions;
        }
    }
    void stop() override
    {
        paused = false;
        if (const quint64 stoppedUtterance = std::exchange(m_current, 0))
            Q_EMIT stopped(stoppedUtterance);
    }
    void setRate(double rate) override { m_rate = rate; }
    double rate() const override { return m_rate; }

    bool speaking() const { return m_current != 0; }

    QList<QLocale> preparedFor;
    QStringList said;
    bool paused = false;
    int resumptions = 0;

private:
    Availability m_availability;
    quint64 m_current = 0;
    // The last id given out; stop() leaves it, so ids are not reused.
    quint64 m_last = 0;
    double m_rate = 0;
};

} // namespace lorevane::test

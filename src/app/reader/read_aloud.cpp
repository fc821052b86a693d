// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/read_aloud.h"

#include "app/pinned_strings.h"
#include "core/async.h"
#include "core/logging.h"

#include <algorithm>
#include <utility>

namespace lorevane {

// Drives a shared speech engine one sentence at a time. start() launches readFrom(), which waits
// for a page's words, splits them and hands the first sentence to speakSentence(); the engine's
// finished signal leads to onFinished(), which speaks the next sentence or loads the next page.
// Two numbers guard against late answers: m_utterance names the sentence now with the engine, and
// m_round names the current reading, so a page loaded for an earlier one is dropped. Every way of
// stopping goes through end(), except the destructor and a restart by start().
QList<QLocale> ReadAloud::languages()
{
    return {QLocale(QLocale::Indonesian, QLocale::Indonesia), QLocale(QLocale::Malay, QLocale::Malaysia)};
}

ReadAloud::ReadAloud(SpeechEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    // Without an engine nothing is connected; availability() then gives NoEngine and start()
    // returns at once.
    if (!m_engine)
        return;
    connect(m_engine, &SpeechEngine::availabilityChanged, this, &ReadAloud::onAvailabilityChanged);
    connect(m_engine, &SpeechEngine::finished, this, &ReadAloud::onFinished);
    connect(m_engine, &SpeechEngine::stopped, this,
            [this](quint64 utterance) { onEnded(utterance, pinned::app::log::kSpeechTakenOver); });
    connect(m_engine, &SpeechEngine::failed, this,
            [this](quint64 utterance) { onEnded(utterance, pinned::app::log::kSpeechFailed); });
    // Asked only after the connections, so that an answer given during the call is not missed.
    m_engine->prepare(languages());
}

ReadAloud::~ReadAloud()
{
    // The engine is shared, so it is stopped only when a sentence of this reader is with it.
    // Disconnecting first keeps the stop from calling back into an object being destroyed.
    if (m_engine && m_utterance != 0) {
        disconnect(m_engine, nullptr, this, nullptr);
        m_engine->stop();
    }
}

SpeechEngine::Availability ReadAloud::availability() const
{
    return m_engine ? m_engine->availability() : SpeechEngine::Availability::NoEngine;
}

void ReadAloud::setText(ReadAloudText* text)
{
    if (text == m_text)
        return;
    // Stopping bumps m_round, so a page still loading from the old text is not read as part of the
    // new one.
    stop();
    m_text = text;
}

QList<QRectF> ReadAloud::sentenceBoxes() const
{
    return m_sentence >= 0 && m_sentence < m_sentences.size() ? m_sentences[m_sentence].boxes
                                                              : QList<QRectF>();
}

void ReadAloud::start(int page)
{
    if (!isAvailable() || !m_text || m_text->pageCount() <= 0)
        return;
    // Out-of-range pages go to the nearest end: with 10 pages, 12 becomes 9 and -1 becomes 0. The
    // check above keeps the upper bound from falling below the lower.
    page = std::clamp(page, 0, m_text->pageCount() - 1);
    // Cleared before the stop, so that a signal for the old sentence no longer matches.
    // m_highlighted stays set, so end() still clears the old highlight if no new sentence comes.
    if (const quint64 utterance = std::exchange(m_utterance, 0))
        m_engine->stop();
    const quint64 round = ++m_round;
    m_page = -1;
    m_sentences.clear();
    m_sentence = -1;
    m_engine->setRate(m_rate); // the engine is the application's: another book may have set another pace
    qCDebug(lcViewer).noquote() << QString(pinned::app::log::kReadAloudStarted).arg(page + 1);
    setState(State::Reading);
    startDetached(readFrom(page, round));
}

QCoro::Task<> ReadAloud::readFrom(int page, quint64 round)
{
    // The object may be deleted during the wait below, so self is tested before any member is
    // touched.
    QPointer<ReadAloud> self(this);
    for (int p = page;; ++p) {
        if (!m_text || p >= m_text->pageCount()) {
            end(pinned::app::log::kReadAloudFinished);
            co_return;
        }
        auto reading = m_text->pageWords(p);
        const QList<ReadAloudWord> words = co_await std::move(reading);
        if (!self || round != m_round)
            co_return;
        // A page without sentences is skipped: from page 3, with 3 and 4 empty, reading begins on
        // page 5.
        QList<ReadAloudSentence> sentences = splitSentences(words);
        if (sentences.isEmpty())
            continue;
        m_page = p;
        m_sentences = std::move(sentences);
        m_sentence = 0;
        speakSentence();
        co_return;
    }
}

void ReadAloud::speakSentence()
{
    const ReadAloudSentence& sentence = m_sentences[m_sentence];
    m_highlighted = true;
    Q_EMIT sentenceChanged(m_page, sentence.boxes);
    if (m_state == State::Paused)
        return; // said on resume()
    // An id of 0 means the engine took nothing; no finished signal would follow, so the reading
    // ends here.
    m_utterance = m_engine ? m_engine->say(sentence.text) : 0;
    if (m_utterance == 0)
        end(QString(pinned::app::log::kReadAloudStoppedBecause)
                .arg(QLatin1String(pinned::app::log::kSpeechUnavailable)));
}

void ReadAloud::onFinished(quint64 utterance)
{
    if (utterance == 0 || utterance != m_utterance)
        return;
    m_utterance = 0;
    if (++m_sentence < m_sentences.size()) {
        speakSentence();
        return;
    }
    const int next = m_page + 1;
    m_sentence = -1;
    m_sentences.clear();
    m_page = -1;
    // The round is passed on unchanged because this is the same reading; a start or stop during
    // the wait still makes it stale.
    startDetached(readFrom(next, m_round));
}

void ReadAloud::onEnded(quint64 utterance, const char* why)
{
    if (utterance == 0 || utterance != m_utterance)
        return; // our own stop, or another reader's sentence
    // Cleared so that end() does not call stop() on the engine, which may already be speaking for
    // another reader.
    m_utterance = 0;
    end(QString(pinned::app::log::kReadAloudStoppedBecause).arg(QLatin1String(why)));
}

void ReadAloud::onAvailabilityChanged()
{
    const SpeechEngine::Availability now = availability();
    if (now != SpeechEngine::Availability::Available && now != SpeechEngine::Availability::Unknown) {
        qCDebug(lcViewer).noquote() << QString(pinned::app::log::kReadAloudUnavailable)
                                           .arg(m_engine ? m_engine->unavailableReason() : QString());
        if (m_state != State::Stopped)
            end(QString(pinned::app::log::kReadAloudStoppedBecause)
                    .arg(QLatin1String(pinned::app::log::kSpeechUnavailable)));
    }
    Q_EMIT availabilityChanged();
}

void ReadAloud::pause()
{
    if (m_state != State::Reading)
        return;
    // Between pages the engine has no sentence; the Paused state alone then makes speakSentence()
    // hold the next one back.
    if (m_utterance != 0)
        m_engine->pause();
    qCDebug(lcViewer).noquote() << pinned::app::log::kReadAloudPaused;
    setState(State::Paused);
}

void ReadAloud::resume()
{
    if (m_state != State::Paused)
        return;
    qCDebug(lcViewer).noquote() << pinned::app::log::kReadAloudResumed;
    // Must come before speakSentence(), which says nothing while the state is Paused.
    setState(State::Reading);
    if (m_utterance != 0)
        m_engine->resume();
    else if (m_sentence >= 0 && m_sentence < m_sentences.size())
        speakSentence(); // paused before the sentence was given to the engine
    // else the next page is still being read, and is said when it arrives
}

void ReadAloud::stop()
{
    if (m_state == State::Stopped)
        return;
    end(pinned::app::log::kReadAloudStopped);
}

void ReadAloud::end(const QString& line)
{
    ++m_round;
    if (const quint64 utterance = std::exchange(m_utterance, 0); utterance != 0 && m_engine)
        m_engine->stop();
    const bool highlighted = std::exchange(m_highlighted, false);
    m_page = -1;
    m_sentences.clear();
    m_sentence = -1;
    qCDebug(lcViewer).noquote() << line;
    setState(State::Stopped);
    if (highlighted)
        Q_EMIT sentenceChanged(-1, {});
}

void ReadAloud::setRate(double rate)
{
    m_rate = std::clamp(rate, -1.0, 1.0);
    if (m_engine)
        m_engine->setRate(m_rate);
}

void ReadAloud::setState(State state)
{
    // Starting over during a reading therefore emits no stateChanged.
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

} // namespace lorevane

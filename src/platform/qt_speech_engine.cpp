// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt_speech_engine.h"

#include "platform/pinned_strings.h"

#include <QDeadlineTimer>
#include <QTextToSpeech>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace lorevane {

namespace {
// How long closing waits for the speech thread to end.
constexpr int kShutDownPatienceMs = 3000;
} // namespace

// Drives Qt's engine on the speech thread. Qt 6.4 reports only states, for whichever message speech-dispatcher
// played last, so an utterance counts as finished when the engine went back to Ready after it began speaking.
class QtSpeechWorker : public QObject {
public:
    explicit QtSpeechWorker(QtSpeechEngine* owner)
        : m_owner(owner)
    {
    }

    void prepare(const QList<QLocale>& languages)
    {
        QtSpeechEngine::Prepared prepared;
        if (QTextToSpeech::availableEngines().isEmpty()) {
            prepared.reason = pinned::platform::log::kNoSpeechEngine;
            report([prepared](QtSpeechEngine* owner) { owner->onPrepared(prepared); });
            return;
        }
        m_tts = std::make_unique<QTextToSpeech>();
        if (m_tts->state() == QTextToSpeech::Error) {
            prepared.reason =
                QString(pinned::platform::log::kSpeechEngineNotStarted).arg(m_tts->errorString());
            m_tts.reset();
            report([prepared](QtSpeechEngine* owner) { owner->onPrepared(prepared); });
            return;
        }
        prepared.locales = m_tts->availableLocales();
        prepared.availability = SpeechEngine::Availability::NoVoice;
        prepared.reason = pinned::platform::log::kNoVoice;
        for (const QLocale& wanted : languages) {
            const auto sameLanguage = [&](const QLocale& l) { return l.language() == wanted.language(); };
            auto found = std::find(prepared.locales.cbegin(), prepared.locales.cend(), wanted);
            if (found == prepared.locales.cend())
                found = std::find_if(prepared.locales.cbegin(), prepared.locales.cend(), sameLanguage);
            if (found == prepared.locales.cend())
                continue;
            m_tts->setLocale(*found);
            if (m_tts->locale().language() != wanted.language() || m_tts->voice().name().isEmpty())
                continue;
            prepared.availability = SpeechEngine::Availability::Available;
            prepared.reason.clear();
            prepared.voiceName = m_tts->voice().name();
            prepared.voiceLocale = m_tts->locale();
            break;
        }
        m_settle = new QTimer(this);
        m_settle->setSingleShot(true);
        m_settle->setInterval(1000);
        connect(m_settle, &QTimer::timeout, this, [this] {
            if (m_waiting)
                send();
        });
        connect(m_tts.get(), &QTextToSpeech::stateChanged, this, &QtSpeechWorker::onState);
        report([prepared](QtSpeechEngine* owner) { owner->onPrepared(prepared); });
    }

    void say(quint64 utterance, const QString& text)
    {
        if (!m_tts)
            return;
        m_utterance = utterance;
        m_text = text;
        m_paused = false;
        if (m_tts->state() != QTextToSpeech::Ready)
            m_tts->stop();
        speak();
    }

    // Qt 6.4 hands speech-dispatcher's pause on, but speech-dispatcher pauses only at marks Qt never puts in the
    // text, no pause is reported, and Qt then ignores resume(): the message stays parked. So a pause stops the
    // utterance and a resumption says it again.
    void pause()
    {
        if (!m_tts || m_utterance == 0 || m_paused)
            return;
        m_paused = true;
        m_waiting = false;
        m_tts->stop();
    }

    void resume()
    {
        if (!m_tts || m_utterance == 0 || !m_paused)
            return;
        m_paused = false;
        speak();
    }

    void stop()
    {
        if (!m_tts)
            return;
        m_utterance = 0;
        m_paused = false;
        m_waiting = false;
        m_tts->stop();
    }

    void setRate(double rate)
    {
        if (m_tts)
            m_tts->setRate(rate);
    }

    // Qt's engine cancels what it speaks when it goes.
    void shutDown() { m_tts.reset(); }

private:
    // Says the utterance once the engine has settled: the end of the message it stopped comes as a state of its
    // own, which must not count as the end of the next one.
    void speak()
    {
        if (m_tts->state() != QTextToSpeech::Ready) {
            m_waiting = true;
            m_settle->start(); // in case the engine never reports the end
            return;
        }
        send();
    }

    void send()
    {
        m_waiting = false;
        m_settle->stop();
        m_begun = false;
        m_tts->say(m_text);
    }

    void onState(QTextToSpeech::State state)
    {
        if (m_utterance == 0 || m_paused)
            return;
        if (m_waiting) {
            if (state == QTextToSpeech::Ready)
                send();
            return;
        }
        if (state == QTextToSpeech::Speaking) {
            m_begun = true;
        } else if (state == QTextToSpeech::Error || (state == QTextToSpeech::Ready && m_begun)) {
            const quint64 ended = m_utterance;
            const bool failed = state == QTextToSpeech::Error;
            m_utterance = 0;
            report([ended, failed](QtSpeechEngine* owner) { owner->onEnded(ended, failed); });
        }
    }

    template <typename F>
    void report(F&& f)
    {
        QtSpeechEngine* owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, f = std::forward<F>(f)] { f(owner); }, Qt::QueuedConnection);
    }

    QtSpeechEngine* m_owner; // outlives the thread this runs on
    std::unique_ptr<QTextToSpeech> m_tts;
    QTimer* m_settle = nullptr;
    quint64 m_utterance = 0;
    QString m_text;
    bool m_begun = false;   // the engine reported speaking since the utterance was sent
    bool m_paused = false;  // stopped by pause(), to be said again
    bool m_waiting = false; // to be sent once the engine is back to Ready
};

QtSpeechEngine::QtSpeechEngine(QObject* parent)
    : SpeechEngine(parent)
    , m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("speech"));
}

template <typename F>
void QtSpeechEngine::post(F&& work)
{
    QtSpeechWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, work = std::forward<F>(work)] { work(worker); }, Qt::QueuedConnection);
}

QtSpeechEngine::~QtSpeechEngine()
{
    if (!m_worker) {
        delete m_thread;
        return;
    }
    post([](QtSpeechWorker* worker) { worker->shutDown(); });
    m_worker->deleteLater();
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(kShutDownPatienceMs))) {
        delete m_thread;
        return;
    }
    // The speech service never answered (speech-dispatcher's module can block without a sound device): the
    // thread goes when its call returns, or with the process.
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
}

void QtSpeechEngine::prepare(const QList<QLocale>& languages)
{
    if (m_worker)
        return;
    m_worker = new QtSpeechWorker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    post([languages](QtSpeechWorker* worker) { worker->prepare(languages); });
}

void QtSpeechEngine::onPrepared(const Prepared& prepared)
{
    m_reason = prepared.reason;
    m_locales = prepared.locales;
    m_voiceName = prepared.voiceName;
    m_voiceLocale = prepared.voiceLocale;
    m_availability = prepared.availability;
    if (m_availability == Availability::Available && m_rate != 0) {
        const double rate = m_rate;
        post([rate](QtSpeechWorker* worker) { worker->setRate(rate); });
    }
    Q_EMIT availabilityChanged(m_availability);
}

void QtSpeechEngine::onEnded(quint64 utterance, bool failed)
{
    if (utterance != m_current)
        return; // stopped meanwhile, or replaced
    m_current = 0;
    if (failed)
        Q_EMIT this->failed(utterance);
    else
        Q_EMIT finished(utterance);
}

quint64 QtSpeechEngine::say(const QString& text)
{
    if (m_availability != Availability::Available || text.trimmed().isEmpty())
        return 0;
    if (const quint64 replaced = std::exchange(m_current, 0))
        Q_EMIT stopped(replaced);
    m_current = ++m_lastUtterance;
    const quint64 utterance = m_current;
    post([utterance, text](QtSpeechWorker* worker) { worker->say(utterance, text); });
    return utterance;
}

void QtSpeechEngine::pause()
{
    if (m_current != 0)
        post([](QtSpeechWorker* worker) { worker->pause(); });
}

void QtSpeechEngine::resume()
{
    if (m_current != 0)
        post([](QtSpeechWorker* worker) { worker->resume(); });
}

void QtSpeechEngine::stop()
{
    const quint64 stoppedUtterance = std::exchange(m_current, 0);
    if (stoppedUtterance == 0)
        return;
    post([](QtSpeechWorker* worker) { worker->stop(); });
    Q_EMIT stopped(stoppedUtterance);
}

void QtSpeechEngine::setRate(double rate)
{
    m_rate = std::clamp(rate, -1.0, 1.0);
    if (m_availability == Availability::Available) {
        const double clamped = m_rate;
        post([clamped](QtSpeechWorker* worker) { worker->setRate(clamped); });
    }
}

} // namespace lorevane

// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/speech_engine.h"

#include <QThread>

namespace lorevane {

class QtSpeechWorker;

// Speech through Qt TextToSpeech (speech-dispatcher on Linux). Qt's engine is made and driven on a thread of
// its own: made, it lists every voice of every module, which takes seconds with espeak-ng's hundred variants
// of each language, and the viewer must not wait for that. Nothing starts, speech-dispatcher included, before
// prepare().
class QtSpeechEngine final : public SpeechEngine {
    Q_OBJECT
public:
    explicit QtSpeechEngine(QObject* parent = nullptr);
    // Silences any speech and ends the thread, after the engine has finished preparing if it was; a thread still in
    // a call to the speech service after a few seconds is left to end on its own.
    ~QtSpeechEngine() override;

    void prepare(const QList<QLocale>& languages) override;
    Availability availability() const override { return m_availability; }
    QString unavailableReason() const override { return m_reason; }
    QList<QLocale> locales() const override { return m_locales; }
    QString voiceName() const override { return m_voiceName; }
    QLocale voiceLocale() const override { return m_voiceLocale; }

    quint64 say(const QString& text) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void setRate(double rate) override;
    double rate() const override { return m_rate; }

private:
    friend class QtSpeechWorker;

    struct Prepared {
        Availability availability = Availability::NoEngine;
        QString reason;
        QList<QLocale> locales;
        QString voiceName;
        QLocale voiceLocale;
    };
    void onPrepared(const Prepared& prepared);
    void onEnded(quint64 utterance, bool failed);
    template <typename F>
    void post(F&& work);

    // Not a member: a speech service that never answers keeps the thread in its call, and the engine then leaves
    // it behind rather than wait for ever as the window closes.
    QThread* m_thread = nullptr;
    QtSpeechWorker* m_worker = nullptr; // lives on m_thread
    bool m_preparing = false;
    Availability m_availability = Availability::Unknown;
    QString m_reason;
    QList<QLocale> m_locales;
    QString m_voiceName;
    QLocale m_voiceLocale;
    double m_rate = 0;
    quint64 m_lastUtterance = 0;
    quint64 m_current = 0; // the utterance being spoken or paused, 0 when none
};

} // namespace lorevane

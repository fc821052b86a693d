// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

namespace lorevane {

// The system's text-to-speech, for reading a book aloud. Text handed to it goes to the local speech engine and
// nowhere else. One utterance at a time: say() replaces whatever was being spoken. Every call is made and every
// signal arrives on the thread the engine was made on.
class SpeechEngine : public QObject {
    Q_OBJECT
public:
    enum class Availability {
        Unknown, // prepare() has not been called, or has not answered yet
        Available,
        NoEngine, // no speech engine on this system, or it cannot be reached
        NoVoice,  // an engine, but no voice for any of the languages asked for
    };
    Q_ENUM(Availability)

    using QObject::QObject;
    ~SpeechEngine() override = default;

    // Looks for the engine and picks a voice for the first of `languages` it can speak (a language's first
    // voice). Once: later calls change nothing. Slow engines answer later, through availabilityChanged.
    virtual void prepare(const QList<QLocale>& languages) = 0;
    virtual Availability availability() const = 0;
    // Why the engine is not available, in English for the log; empty when it is.
    virtual QString unavailableReason() const = 0;
    // Every language the engine has a voice for, and the voice picked; empty until prepared.
    virtual QList<QLocale> locales() const = 0;
    virtual QString voiceName() const = 0;
    virtual QLocale voiceLocale() const = 0;

    // Starts speaking `text` (not empty) and returns the utterance's number, never 0; 0 when not available.
    // finished(number) follows once it has been spoken to its end, stopped(number) if stop() or another say()
    // ends it first, failed(number) if the engine cannot speak it.
    virtual quint64 say(const QString& text) = 0;
    // Silences the utterance at once and keeps it; resume() speaks it again (an engine that cannot hold an
    // utterance half-way starts it over). Neither ends it.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Ends the utterance at once; stopped(number) is emitted before it returns.
    virtual void stop() = 0;
    // -1 (slowest) to 1 (fastest), 0 the voice's own pace; applies from the next utterance or resumption.
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;

Q_SIGNALS:
    void availabilityChanged(lorevane::SpeechEngine::Availability availability);
    void finished(quint64 utterance);
    void stopped(quint64 utterance);
    void failed(quint64 utterance);
};

} // namespace lorevane

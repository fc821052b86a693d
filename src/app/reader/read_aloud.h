// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "app/reader/read_aloud_text.h"
#include "core/ports/speech_engine.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <qcoro/qcorotask.h>

namespace lorevane {

// Reads a book aloud from a page on, sentence by sentence, through the system's speech engine, and says which
// sentence is being spoken (its page and its words' boxes) so that the view can highlight and follow it. At a
// page's end it goes on with the next page that has text, until the book's end. The book's text goes to the
// speech engine and nowhere else: the log carries only what read-aloud does, never what it reads.
class LOREVANE_APP_EXPORT ReadAloud : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Reading, Paused };
    Q_ENUM(State)

    // The voices asked for, best first: Indonesian, else Malay, which an Indonesian reader follows.
    static QList<QLocale> languages();

    // engine: shared by the application, may be null (then read-aloud is not available); asked to prepare at
    // once, so that its answer is there by the time the reader looks for the button.
    explicit ReadAloud(SpeechEngine* engine, QObject* parent = nullptr);
    // Silences what it was reading.
    ~ReadAloud() override;

    SpeechEngine::Availability availability() const;
    bool isAvailable() const { return availability() == SpeechEngine::Availability::Available; }
    // The book to read; null for none. A change stops the reading. Must outlive its use here.
    void setText(ReadAloudText* text);

    State state() const { return m_state; }
    // The sentence being read (or paused): its page and its words' boxes; -1 and none while stopped or while
    // the next page is read (the view keeps showing the last sentence until the next one comes).
    int page() const { return m_page; }
    QList<QRectF> sentenceBoxes() const;

    // Starts reading at the beginning of `page` (from 0), over whatever was being read. Nothing happens while
    // read-aloud is not available.
    void start(int page);
    void pause();
    void resume();
    void stop();

    // The speech engine's pace, -1 to 1 (0 the voice's own); taken by the next sentence.
    void setRate(double rate);
    double rate() const { return m_rate; }

Q_SIGNALS:
    void stateChanged(lorevane::ReadAloud::State state);
    void availabilityChanged();
    // A new sentence is being read; page -1 (no boxes) when the reading stops.
    void sentenceChanged(int page, const QList<QRectF>& boxes);

private:
    QCoro::Task<> readFrom(int page, quint64 round);
    void speakSentence();
    void onFinished(quint64 utterance);
    void onEnded(quint64 utterance, const char* why);
    void onAvailabilityChanged();
    void setState(State state);
    // Ends the reading: says nothing more, clears the highlight, and logs `line`.
    void end(const QString& line);

    QPointer<SpeechEngine> m_engine;
    ReadAloudText* m_text = nullptr;
    State m_state = State::Stopped;
    int m_page = -1;
    QList<ReadAloudSentence> m_sentences; // the page being read
    int m_sentence = -1;                  // index into m_sentences
    bool m_highlighted = false;           // a sentence was shown since the reading started
    quint64 m_utterance = 0;              // the sentence given to the engine, 0 while none is
    quint64 m_round = 0; // bumped at each start and stop: pages read for an earlier one are dropped
    double m_rate = 0;
};

} // namespace lorevane

// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/read_aloud_controls.h"

#include "app/pinned_strings.h"
#include "app/ui/title_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace lorevane {

// Connects title bar buttons, a pace menu and a shortcut to one ReadAloud, and redraws them from
// its state. Clicks and the key go to trigger(), which starts, pauses or resumes; the stop button
// calls ReadAloud directly. State and availability changes come back through update(), which works
// everything out anew and keeps no state of its own. Pace changes send no signal, so choosePace()
// calls update() itself.
QKeySequence ReadAloudControls::shortcut() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S); }

// The order matters: the constructor gives each menu action its index in this list, and
// choosePace() looks the rate up by that index in a fresh copy.
QList<ReadAloudControls::Pace> ReadAloudControls::paces()
{
    return {{tr(pinned::app::texts::kPaceSlowest), -0.6},
            {tr(pinned::app::texts::kPaceSlow), -0.3},
            {tr(pinned::app::texts::kPaceNormal), 0.0},
            {tr(pinned::app::texts::kPaceFast), 0.3},
            {tr(pinned::app::texts::kPaceFastest), 0.6}};
}

ReadAloudControls::ReadAloudControls(ReadAloud* readAloud, TitleBar* bar, QWidget* scope,
                                     std::function<int()> startPage)
    : QObject(bar)
    , m_readAloud(readAloud)
    , m_startPage(std::move(startPage))
{
    m_play = bar->addAction(QIcon(QStringLiteral(":/icons/read_aloud.svg")),
                            tr(pinned::app::texts::kReadAloud), pinned::app::objects::kReadAloudButton);
    m_stop = bar->addAction(QIcon(QStringLiteral(":/icons/stop.svg")), tr(pinned::app::texts::kStopReading),
                            pinned::app::objects::kReadAloudStopButton);
    m_pace = bar->addAction(QIcon(QStringLiteral(":/icons/speed.svg")), tr(pinned::app::texts::kReadingPace),
                            pinned::app::objects::kReadAloudPaceButton);
    // A click opens the menu at once; the button has no action of its own.
    m_pace->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_pace);
    menu->setAccessibleName(tr(pinned::app::texts::kReadingPace));
    // An action group is exclusive by default, so choosing one pace unchecks the one before.
    m_paces = new QActionGroup(menu);
    const QList<Pace> all = paces();
    for (int i = 0; i < all.size(); ++i) {
        QAction* action = menu->addAction(all[i].name);
        action->setCheckable(true);
        // Exact comparison works because choosePace() passes on these same values, and ReadAloud's
        // clamp to -1 to 1 leaves them unchanged. Its initial rate of 0 checks the normal pace.
        action->setChecked(all[i].rate == m_readAloud->rate());
        m_paces->addAction(action);
        // Uses triggered, not toggled: setChecked() in update() does not emit it, so a redraw
        // never sets the pace again.
        connect(action, &QAction::triggered, this, [this, i] { choosePace(i); });
    }
    m_pace->setMenu(menu);

    m_key = new QShortcut(shortcut(), scope);
    connect(m_key, &QShortcut::activated, this, &ReadAloudControls::trigger);
    connect(m_play, &QToolButton::clicked, this, &ReadAloudControls::trigger);
    connect(m_stop, &QToolButton::clicked, m_readAloud.get(), &ReadAloud::stop);
    connect(m_readAloud.get(), &ReadAloud::stateChanged, this, &ReadAloudControls::update);
    connect(m_readAloud.get(), &ReadAloud::availabilityChanged, this, &ReadAloudControls::update);
    // The engine may have answered before these connections were made, so the first look is taken
    // here instead of waiting for a signal.
    update();
}

void ReadAloudControls::trigger()
{
    if (!m_readAloud || !m_readAloud->isAvailable())
        return;
    switch (m_readAloud->state()) {
    case ReadAloud::State::Stopped:
        // The page is asked for at the moment of starting, so it follows the reader's scrolling;
        // without a callback, reading starts at page 0.
        m_readAloud->start(m_startPage ? m_startPage() : 0);
        break;
    case ReadAloud::State::Reading:
        m_readAloud->pause();
        break;
    case ReadAloud::State::Paused:
        m_readAloud->resume();
        break;
    }
}

void ReadAloudControls::choosePace(int index)
{
    if (!m_readAloud)
        return;
    const QList<Pace> all = paces();
    m_readAloud->setRate(all[index].rate);
    update();
}

void ReadAloudControls::update()
{
    // m_readAloud turns null when the viewer's object is deleted, and a late call then leaves the
    // widgets alone.
    if (!m_readAloud)
        return;
    const bool available = m_readAloud->isAvailable();
    const ReadAloud::State state = m_readAloud->state();
    const QString key = shortcut().toString(QKeySequence::NativeText);
    QString name = tr(pinned::app::texts::kReadAloud);
    QString tip;
    QString icon = QStringLiteral(":/icons/read_aloud.svg");
    switch (m_readAloud->availability()) {
    case SpeechEngine::Availability::Available:
        if (state == ReadAloud::State::Reading) {
            name = tr(pinned::app::texts::kPauseReading);
            icon = QStringLiteral(":/icons/pause.svg");
        } else if (state == ReadAloud::State::Paused) {
            name = tr(pinned::app::texts::kResumeReading);
        }
        // The tip joins the action the button would do now with its key, such as the pause text
        // followed by "(Ctrl+Shift+S)" where keys are written that way.
        tip = QStringLiteral("%1 (%2)").arg(name, key);
        break;
    case SpeechEngine::Availability::Unknown:
        tip = tr(pinned::app::texts::kPreparingSpeech);
        break;
    case SpeechEngine::Availability::NoEngine:
        tip = tr(pinned::app::texts::kNoSpeechEngine);
        break;
    case SpeechEngine::Availability::NoVoice:
        tip = tr(pinned::app::texts::kNoIndonesianVoice);
        break;
    }
    m_play->setEnabled(available);
    m_play->setIcon(QIcon(icon));
    m_play->setToolTip(tip);
    m_play->setAccessibleName(name);
    // While the button is disabled, assistive tools get the reason as its description; once it is
    // available, the name alone is enough.
    m_play->setAccessibleDescription(available ? QString() : tip);
    m_key->setEnabled(available);

    m_stop->setVisible(available && state != ReadAloud::State::Stopped);
    m_stop->setToolTip(tr(pinned::app::texts::kStopReading));

    m_pace->setEnabled(available);
    QString paceName;
    // A rate of 0.3 finds the fast pace, and its name then picks the action to check below. A rate
    // that is not in the list leaves the name empty, and the tip falls back to the general text.
    for (const Pace& pace : paces()) {
        if (pace.rate == m_readAloud->rate())
            paceName = pace.name;
    }
    const QList<QAction*> actions = m_paces->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(actions[i]->text() == paceName);
    m_pace->setToolTip(paceName.isEmpty() ? tr(pinned::app::texts::kReadingPace)
                                          : tr(pinned::app::texts::kReadingPaceIs).arg(paceName));
}

} // namespace lorevane

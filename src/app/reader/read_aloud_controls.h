// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "app/reader/read_aloud.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QActionGroup;
class QShortcut;
class QToolButton;
class QWidget;

namespace lorevane {

class TitleBar;

// Read-aloud's buttons in a title bar: "Bacakan" (start, then pause and resume), stop (while reading), and the
// pace; and the key that does what "Bacakan" does, anywhere in `scope`. Where there is no speech engine or
// voice the buttons are disabled and "Bacakan"'s tip says why.
class LOREVANE_APP_EXPORT ReadAloudControls : public QObject {
    Q_OBJECT
public:
    // Ctrl+Shift+S: free in the viewer (Ctrl+F, Ctrl+G, F3, the zoom keys are taken), S for "suara".
    static QKeySequence shortcut();

    struct Pace {
        QString name;
        double rate;
    };
    // Slowest first; the middle one is the voice's own pace.
    static QList<Pace> paces();

    // startPage: where a reading starts, the page the reader looks at (from 0).
    ReadAloudControls(ReadAloud* readAloud, TitleBar* bar, QWidget* scope, std::function<int()> startPage);

    QToolButton* playButton() const { return m_play; }
    QToolButton* stopButton() const { return m_stop; }
    QToolButton* paceButton() const { return m_pace; }
    QShortcut* shortcutKey() const { return m_key; }

    // What "Bacakan" and the key do: start at the page looked at, pause, or resume.
    void trigger();

private:
    void update();
    void choosePace(int index);

    QPointer<ReadAloud> m_readAloud; // the viewer's; gone first when the viewer closes
    std::function<int()> m_startPage;
    QToolButton* m_play;
    QToolButton* m_stop;
    QToolButton* m_pace;
    QActionGroup* m_paces;
    QShortcut* m_key;
};

} // namespace lorevane

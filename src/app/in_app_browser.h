#pragma once

#include "app/app_context.h"

#include <QWidget>

class QWebEngineView;

namespace lorevane {

// The online screen: the library's web application in an embedded web view.
class LOREVANE_APP_EXPORT CustomInAppBrowser : public QWidget {
    Q_OBJECT
public:
    CustomInAppBrowser(const AppContext& context, QString startUrl, QWidget* parent = nullptr);

    const QString& startUrl() const { return m_startUrl; }
    // A new start address from the home page: the screen keeps its state and loads it.
    void setStartUrl(const QString& startUrl);

    void onBackRequested();

private:
    const AppContext& m_context;
    QString m_startUrl;
    QWebEngineView* m_view = nullptr;
};

} // namespace lorevane

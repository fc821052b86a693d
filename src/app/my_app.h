#pragma once

#include "app/app_context.h"

#include <QWidget>

#include <memory>

namespace lorevane {

class MyHomePage;
class PageStack;

// The root application: holds the shell (a page stack whose first page is the home page) and the long-lived
// services of the process.
class LOREVANE_APP_EXPORT MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(AppContext context, QWidget* parent = nullptr);
    ~MyApp() override;

    PageStack* pageStack() const;
    // The home page the shell made, while it is still on the stack.
    MyHomePage* homePage() const;
    const AppContext& context() const;

    // The address of the last accepted deep link; the home page receives it as its requested address.
    void setDeepLinkUrl(const QString& url);

private:
    std::unique_ptr<struct MyAppState> m_state;
};

} // namespace lorevane

#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testutil {

// Answers modal dialogs from a timer while the code under test sits in their exec(): each
// modal widget that becomes active gets the next handler, in order (a handler may inspect
// the dialog, then accept, reject or click a button). A modal beyond the handlers, or one a
// handler leaves open for a second (scaled by the wait scale), fails the test and is
// rejected, so that a test fails instead of hanging. Declare it before the call that opens the dialog.
class ModalAnswerer : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    explicit ModalAnswerer(Handler handler);
    explicit ModalAnswerer(QList<Handler> handlers);

    bool answered() const { return m_next > 0; }
    int answeredCount() const { return m_next; }

private:
    void poll();

    QList<Handler> m_handlers;
    int m_next = 0;
    QPointer<QWidget> m_current;
    QElapsedTimer m_openSince;
    bool m_inHandler = false;
    QTimer m_timer;
};

} // namespace testutil

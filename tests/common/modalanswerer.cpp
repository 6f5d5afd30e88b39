#include "modalanswerer.h"

#include "testutil.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

namespace testutil {

namespace {

constexpr int pollMs = 10;
// How long a dialog may stay open after its handler ran, on a quiet machine.
constexpr int stuckMs = 1000;

void dismiss(QWidget *widget)
{
    if (auto *dialog = qobject_cast<QDialog *>(widget))
        dialog->reject();
    else
        widget->close();
}

} // namespace

ModalAnswerer::ModalAnswerer(Handler handler) : ModalAnswerer(QList<Handler>{std::move(handler)}) {}

ModalAnswerer::ModalAnswerer(QList<Handler> handlers) : m_handlers(std::move(handlers))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(pollMs);
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        if (!m_inHandler)
            m_current = nullptr;
        return;
    }
    if (modal == m_current) {
        // A handler may wait in a nested loop before it closes its dialog.
        if (!m_inHandler && m_openSince.isValid() && m_openSince.elapsed() > waitBound(stuckMs)) {
            m_openSince.invalidate();
            ADD_FAILURE() << "modal dialog left open: " << modal->windowTitle().toStdString();
            dismiss(modal);
        }
        return;
    }
    if (m_next >= m_handlers.size()) {
        ADD_FAILURE() << "unexpected modal dialog: " << modal->windowTitle().toStdString();
        dismiss(modal);
        return;
    }
    // A modal opened from inside a handler is answered by the next handler and leaves the
    // outer dialog current.
    const bool nested = m_inHandler;
    if (!nested) {
        m_current = modal;
        m_openSince.start();
    }
    // Run from the event queue, not from this timer: Qt does not fire a timer again while
    // its own slot runs, and the handler may need polls to answer a nested dialog.
    const Handler handler = m_handlers[m_next++];
    m_inHandler = true;
    QMetaObject::invokeMethod(
        this,
        [this, handler, nested, target = QPointer<QWidget>(modal)] {
            if (target)
                handler(target);
            m_inHandler = nested;
            if (!nested)
                m_openSince.start();
        },
        Qt::QueuedConnection);
}

} // namespace testutil

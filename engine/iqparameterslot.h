#pragma once

#include <QMutex>
#include <QMutexLocker>

// A controller's parameter record shared between the GUI thread's setters and a
// running job. Both sides only copy under a small lock of its own, so a setter never
// waits for a job, and a job that takes a snapshot sees one whole record.
template <typename T> class IQParameterSlot
{
public:
    IQParameterSlot() = default;
    explicit IQParameterSlot(const T &value) : m_value(value) {}

    void set(const T &value)
    {
        QMutexLocker locker(&m_lock);
        m_value = value;
    }

    T snapshot() const
    {
        QMutexLocker locker(&m_lock);
        return m_value;
    }

    // Changes the record in place under the lock; f must be quick.
    template <typename F> void update(F &&f)
    {
        QMutexLocker locker(&m_lock);
        f(m_value);
    }

private:
    mutable QMutex m_lock;
    T m_value{};
};

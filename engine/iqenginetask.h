#pragma once

#include <QRunnable>

#include <memory>

class IQEngineDataSource;
class IQBaseEngineController;

// One queued tool run. Holds the controller alive until the run ends; the data
// source waits for its tasks before it goes.
class IQEngineTask : public QRunnable
{
public:
    IQEngineTask(IQEngineDataSource *dataSource, std::shared_ptr<IQBaseEngineController> controller);
    // Also when the pool drops the task unrun.
    ~IQEngineTask() override;

    void run() override;

private:
    IQEngineDataSource *m_dataSource;
    std::shared_ptr<IQBaseEngineController> m_controller;
};

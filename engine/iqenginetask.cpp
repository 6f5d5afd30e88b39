/*
 * Runs a controller through the data source on a pool thread; the destructor drops its reference
 * before reporting the end, so waiters find it gone.
 */
#include "iqenginetask.h"

#include "iqbaseenginecontroller.h"
#include "iqenginedatasource.h"

IQEngineTask::IQEngineTask(IQEngineDataSource *dataSource, std::shared_ptr<IQBaseEngineController> controller)
    : m_dataSource(dataSource), m_controller(std::move(controller))
{
    setAutoDelete(true);
}

IQEngineTask::~IQEngineTask()
{
    m_controller.reset();
    m_dataSource->runTaskEnded();
}

void IQEngineTask::run()
{
    m_dataSource->execute(m_controller);
}

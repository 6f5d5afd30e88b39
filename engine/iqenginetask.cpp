#include "iqenginetask.h"

#include "iqbaseenginecontroller.h"
#include "iqenginedatasource.h"

IQEngineTask::IQEngineTask(IQEngineDataSource *dataSource, std::shared_ptr<IQBaseEngineController> controller)
    : m_dataSource(dataSource), m_controller(std::move(controller))
{
    setAutoDelete(true);
}

void IQEngineTask::run()
{
    m_dataSource->execute(m_controller);
}

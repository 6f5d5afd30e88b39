#include "iqprocessingframe.h"

#include "iqbaseenginecontroller.h"
#include "iqenginedatasource.h"

IQProcessingFrame::IQProcessingFrame(QWidget *parent) : QFrame(parent) {}

IQProcessingFrame::~IQProcessingFrame() = default;

void IQProcessingFrame::attachDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    dataSource = std::move(source);
}

void IQProcessingFrame::activate() {}

void IQProcessingFrame::detachDataSource() {}

bool IQProcessingFrame::isAvailable()
{
    return true;
}

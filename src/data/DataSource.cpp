#include "DataSource.h"

#include "ClientDataSet.h"
#include "DataLink.h"

#include <algorithm>

namespace filbrac {

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
    // The data store goes before the windows whose widgets link to it.
    const auto links = std::move(m_links);
    for (DataLink* link : links)
        link->dataSourceDestroyed();
}

void TDataSource::setDataSet(TClientDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->attachDataSource(this);
    // Index loops: a link may register or leave while it is told.
    for (std::size_t i = 0; i < m_links.size(); ++i)
        m_links[i]->activeChanged();
    for (std::size_t i = 0; i < m_links.size(); ++i)
        m_links[i]->dataSetChanged();
}

void TDataSource::addLink(DataLink* link)
{
    if (link && std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TDataSource::removeLink(DataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

bool relink(DataLink* link, TDataSource*& current, TDataSource* next)
{
    if (next == current)
        return false;
    if (current)
        current->removeLink(link);
    current = next;
    if (current)
        current->addLink(link);
    return true;
}

} // namespace filbrac

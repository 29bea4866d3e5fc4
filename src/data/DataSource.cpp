/*
 * Keeps a data source, its table and its links in step: a switch leaves the old side, stores the
 * new pointer, joins the new side, and choosing the same one again does nothing.
 */
#include "DataSource.h"

#include "ClientDataSet.h"
#include "DataLink.h"

namespace filbrac::data {

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
    // The data store goes before the windows whose widgets link to it.
    const auto links = m_links.takeAll();
    // The loop walks a local list, so a link that calls removeLink meanwhile cannot disturb it.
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
    forEachLink([](DataLink* link) { link->activeChanged(); });
    forEachLink([](DataLink* link) { link->dataSetChanged(); });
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

} // namespace filbrac::data

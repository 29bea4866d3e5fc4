/*
 * Passes the master's events on to the detail as two calls: endPendingChange before a change,
 * follow after one. Field events are filtered by the master field's name, and the source pointer
 * doubles as the sign that the source still exists.
 */
#include "MasterLink.h"

#include "ClientDataSet.h"
#include "DataSource.h"
#include "FieldName.h"

namespace filbrac::data {

MasterLink::MasterLink(Detail& detail, TDataSource& source, std::string masterField)
    : m_detail(detail), m_source(&source), m_masterField(std::move(masterField))
{
    m_source->addLink(this);
}

MasterLink::~MasterLink()
{
    // Null once the source has announced its own end.
    if (m_source)
        m_source->removeLink(this);
}

bool MasterLink::masterOpen() const
{
    return m_source && m_source->DataSet() && m_source->DataSet()->Active();
}

Value MasterLink::masterValue() const
{
    if (!masterOpen())
        return Value{};
    TField* f = m_source->DataSet()->FindField(m_masterField);
    // A missing field reads as null, like a closed master.
    return f ? f->value() : Value{};
}

bool MasterLink::concerns(const TField* field) const
{
    // A null field names none in particular, so it counts as touching the master's field.
    return !field || sameFieldName(field->FieldName(), m_masterField);
}

void MasterLink::recordChanged(TField* field)
{
    if (concerns(field))
        m_detail.follow();
}

void MasterLink::aboutToChange(TField* field)
{
    if (concerns(field))
        m_detail.endPendingChange();
}

} // namespace filbrac::data

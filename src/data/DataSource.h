#pragma once
// TDataSource: binds one table to bound widgets (and to a detail table).
#include "ObserverList.h"

#include <vector>

namespace filbrac::data {

class TClientDataSet;
class DataLink;

class TDataSource {
public:
    explicit TDataSource(const char* name = "") : m_name(name) {}
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    const char* Name() const { return m_name; }
    TClientDataSet* DataSet() const { return m_dataSet; }
    // Binds the table (or none); the links hear activeChanged and dataSetChanged.
    void setDataSet(TClientDataSet* dataSet);
    // Lets bound controls start editing by typing (always true in this program).
    bool AutoEdit = true;

    // Links in registration order; a link registered twice is kept once.
    void addLink(DataLink* link) { m_links.add(link); }
    void removeLink(DataLink* link) { m_links.remove(link); }
    const std::vector<DataLink*>& links() const { return m_links.items(); }
    // Tells every link; a link may register or leave while it is told
    // (ObserverList says who hears).
    template <class F>
    void forEachLink(F&& tell) { m_links.forEach(std::forward<F>(tell)); }

private:
    friend class TClientDataSet;
    // The table is going away: forget it without calling back.
    void forgetDataSet() { m_dataSet = nullptr; }

    const char* m_name;
    TClientDataSet* m_dataSet = nullptr;
    ObserverList<DataLink> m_links;
};

// Moves `link` from the source held in `current` to `next` (either may be
// null) and stores `next`; false when `next` already is the current source.
bool relink(DataLink* link, TDataSource*& current, TDataSource* next);

} // namespace filbrac::data

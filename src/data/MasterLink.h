#pragma once
// The link that makes a detail table follow the current row of its master's
// table: the master's moves and changes make the detail select the rows
// whose index field matches the master's field, and the master's changes
// first end the detail's pending change, so that a value the detail refuses
// stops them.
#include "DataLink.h"
#include "DataPacket.h"

#include <string>

namespace filbrac::data {

class TDataSource;

class MasterLink : public DataLink {
public:
    // What the detail does when told.
    class Detail {
    public:
        virtual void follow() = 0;
        virtual void endPendingChange() = 0;

    protected:
        ~Detail() = default;
    };

    // Registers with `source`; leaves it again when destroyed, unless the
    // source went first.
    MasterLink(Detail& detail, TDataSource& source, std::string masterField);
    ~MasterLink() override;
    MasterLink(const MasterLink&) = delete;
    MasterLink& operator=(const MasterLink&) = delete;

    // Whether the master's source still stands and shows an open table.
    bool masterOpen() const;
    // The master's field in its current row; null when the master is not open.
    Value masterValue() const;

    void dataSetChanged() override { m_detail.follow(); }
    void dataSetScrolled(int) override { m_detail.follow(); }
    void activeChanged() override { m_detail.follow(); }
    void recordChanged(TField* field) override;
    void aboutToChange(TField* field) override;
    // The master's source goes first: the detail keeps its rows and range as
    // they are and must not reach the source again (not even to leave it).
    void dataSourceDestroyed() override { m_source = nullptr; }

private:
    bool concerns(const TField* field) const;

    Detail& m_detail;
    TDataSource* m_source;
    std::string m_masterField;
};

} // namespace filbrac::data

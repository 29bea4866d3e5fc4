#include "ClientDataSet.h"

#include "Collation.h"
#include "DataLink.h"
#include "DataSource.h"
#include "Errors.h"
#include "OrderKeys.h"
#include "PacketFormat.h"
#include "PacketIO.h"
#include "RowStore.h"
#include "SlotSequence.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace filbrac::data {

namespace {

const char* const kNotEditing = "L'ensemble de donn\u00e9es n'est pas en mode Edition ou Insertion";
const char* const kEmpty = "Impossible d'effectuer cette op\u00e9ration sur un ensemble de donn\u00e9es vide";
const char* const kClosed = "Impossible d'effectuer cette op\u00e9ration sur un ensemble de donn\u00e9es ferm\u00e9";

bool sameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Order key of an index value: null before every text, texts by the collator.
std::string orderKey(const Value& v)
{
    if (const std::string* s = std::get_if<std::string>(&v))
        return '\x01' + collationKey(*s);
    return {};
}

const char* tableTypeName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String: return "String";
    case FieldKind::Currency: return "Currency";
    case FieldKind::Float: return "Float";
    }
    return "Unknown";
}

FieldFamily familyOf(FieldKind kind)
{
    return kind == FieldKind::String ? FieldFamily::Text : FieldFamily::Number;
}

} // namespace

struct TClientDataSet::Impl {
    explicit Impl(TClientDataSet& self) : self(self) {}
    TClientDataSet& self;

    // Makes the detail table follow the master's current row.
    class MasterLink : public DataLink {
    public:
        MasterLink(Impl& detail, std::string masterField)
            : m_detail(detail), m_masterField(std::move(masterField)) {}
        const std::string& masterField() const { return m_masterField; }

        void dataSetChanged() override { follow(); }
        void dataSetScrolled(int) override { follow(); }
        void activeChanged() override { follow(); }
        void recordChanged(TField* field) override
        {
            if (!field || sameName(field->FieldName(), m_masterField))
                follow();
        }
        void aboutToChange(TField* field) override
        {
            if (!field || sameName(field->FieldName(), m_masterField))
                m_detail.endPendingChange();
        }
        // The master's source goes first: the detail keeps its rows and range
        // as they are and must not reach the source again (not even to leave it).
        void dataSourceDestroyed() override { m_detail.masterSource = nullptr; }

    private:
        void follow() { m_detail.follow(); }
        Impl& m_detail;
        std::string m_masterField;
    };


    DataSetState state = DataSetState::dsInactive;

    // Content: the columns follow the packet's field definitions.
    std::vector<FieldDef> defs;
    RowStore store;
    std::vector<ChangeLogEntry> log;
    mutable std::vector<Row> slotRowsCopy;  // slotRows(), for tests and tools
    OrderKeys orderKeys;
    std::vector<std::uint32_t> keyIds; // indexed tables: order key of each visible slot

    // The visible rows in row order; the view is positions [lo, hi) of it.
    SlotSequence order;
    int lo = 0;
    int hi = 0;
    int cur = -1;                    // position of the current row in `order`
    bool bof = true;
    bool eof = true;

    // Pending row.
    Row pending;
    Row pendingCalc;
    bool modified = false;
    bool appending = false;
    // A stored change since the last load or save; survives closing.
    bool unwritten = false;
    int insertPos = 0;               // where a posted insert goes in default order
    int insertDisplay = 0;           // display row of the pending insert

    // Calculated fields: the row being calculated, and a one-row cache.
    const Row* calcStored = nullptr;
    Row* calcTarget = nullptr;
    int calcSlot = -1;
    Row calcRow;

    // Order by an index field, and the master's range.
    std::string indexFieldName;
    int indexCol = -1;
    TDataSource* masterSource = nullptr;
    std::unique_ptr<MasterLink> masterLink;
    bool rangeActive = false;
    std::string rangeKey;

    // Content kept while closed: a packet, raw bytes not read yet, or the
    // error those bytes gave (reading them in place used them up).
    std::optional<StoredPacket> closedPacket;
    std::optional<std::string> closedBytes;
    std::optional<std::string> closedError;

    ObserverList<TDataSource> sources;

    bool editing() const { return state == DataSetState::dsEdit || state == DataSetState::dsInsert; }
    bool active() const { return state != DataSetState::dsInactive; }
    bool indexed() const { return indexCol >= 0; }
    int viewCount() const { return hi - lo; }

    [[noreturn]] void raise(const std::string& message) const { throw DatabaseError(self.m_name + ": " + message); }
    void requireOpen() const
    {
        if (!active())
            raise(kClosed);
    }

    template <class F>
    void notify(F&& tell)
    {
        // A link (or a source) may register or leave while it is told.
        sources.forEach([&tell](TDataSource* source) { source->forEachLink(tell); });
    }
    void notifyChanged() { notify([](DataLink* l) { l->dataSetChanged(); }); }
    // Detail tables end their pending change before this table's current row
    // moves or changes (or before `field` takes a new value): a value they
    // refuse then stops the operation with both tables as they were.
    void prepareChange(TField* field = nullptr) { notify([field](DataLink* l) { l->aboutToChange(field); }); }
    void notifyEditing() { notify([](DataLink* l) { l->editingChanged(); }); }
    void updateData() { notify([](DataLink* l) { l->updateData(); }); }

    const std::string& keyOf(int slot) const { return orderKeys.key(keyIds[static_cast<std::size_t>(slot)]); }

    void updateBounds()
    {
        if (rangeActive && indexed()) {
            lo = order.partitionPoint([&](int s) { return keyOf(s) < rangeKey; });
            hi = order.partitionPoint([&](int s) { return keyOf(s) <= rangeKey; });
        } else {
            lo = 0;
            hi = order.size();
        }
    }
    // The row at display index d of the view, clamped; -1 on an empty view.
    int clampDisplay(int d) const
    {
        if (viewCount() == 0)
            return -1;
        return lo + std::clamp(d, 0, viewCount() - 1);
    }
    bool inView(int pos) const { return pos >= lo && pos < hi; }
    void settleFlags()
    {
        bof = eof = viewCount() == 0;
    }
    int upperBound(const std::string& key) const
    {
        return order.partitionPoint([&](int s) { return keyOf(s) <= key; });
    }
    void invalidateCalc() { calcSlot = -1; }

    // --- calculated fields ---
    void computeCalc(const Row& stored, Row& calc)
    {
        calc.assign(self.m_fields.size(), Value{});
        if (!self.OnCalcFields)
            return;
        const DataSetState saved = state;
        const Row* savedStored = calcStored;
        Row* savedTarget = calcTarget;
        state = DataSetState::dsCalcFields;
        calcStored = &stored;
        calcTarget = &calc;
        auto restore = [&] {
            state = saved;
            calcStored = savedStored;
            calcTarget = savedTarget;
        };
        try {
            self.OnCalcFields(self);
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }
    const Row& calcOfSlot(int slot)
    {
        if (calcSlot != slot) {
            calcSlot = -1;
            const Row stored = store.row(static_cast<std::size_t>(slot));
            computeCalc(stored, calcRow);
            calcSlot = slot;
        }
        return calcRow;
    }
    Value fieldOf(const TField& field, int slot)
    {
        if (field.m_calculated)
            return calcOfSlot(slot)[static_cast<std::size_t>(field.m_index)];
        if (field.m_defIndex < 0)
            return Value{};
        return store.value(static_cast<std::size_t>(slot), static_cast<std::size_t>(field.m_defIndex));
    }
    Value pendingField(const TField& field) const
    {
        if (field.m_calculated)
            return pendingCalc[static_cast<std::size_t>(field.m_index)];
        if (field.m_defIndex < 0)
            return Value{};
        return pending[static_cast<std::size_t>(field.m_defIndex)];
    }

    // --- master and range ---
    Value masterValue() const
    {
        if (!masterSource || !masterLink)
            return Value{};
        TClientDataSet* master = masterSource->DataSet();
        if (!master || !master->Active())
            return Value{};
        TField* f = master->FindField(masterLink->masterField());
        return f ? f->value() : Value{};
    }
    bool masterOpen() const
    {
        return masterSource && masterSource->DataSet() && masterSource->DataSet()->Active();
    }
    // Takes the master's current value as the range; true when it changed.
    bool takeRange()
    {
        const bool open = masterLink && masterOpen();
        const std::string key = open ? orderKey(masterValue()) : std::string();
        const bool changed = open != rangeActive || key != rangeKey;
        rangeActive = open;
        rangeKey = key;
        updateBounds();
        return changed;
    }
    void endPendingChange()
    {
        if (editing())
            self.CheckBrowseMode();
    }
    void follow()
    {
        if (!active() || state == DataSetState::dsCalcFields)
            return;
        self.CheckBrowseMode();
        if (!takeRange())
            return;
        cur = viewCount() > 0 ? lo : -1;
        settleFlags();
        bof = true;
        notifyChanged();
    }

    // --- editing ---
    void beginInsert(bool append)
    {
        appending = append;
        if (append || cur < 0) {
            insertPos = order.size();
            insertDisplay = append ? viewCount() : 0;
        } else {
            insertPos = cur;
            insertDisplay = cur - lo;
        }
        pending.assign(defs.size(), Value{});
        if (masterLink && indexed())
            pending[static_cast<std::size_t>(indexCol)] = masterValue();
        computeCalc(pending, pendingCalc);
        state = DataSetState::dsInsert;
        modified = false;
        bof = eof = false;
        notifyEditing();
        notifyChanged();
    }
    void dropPending()
    {
        pending.clear();
        pendingCalc.clear();
        modified = false;
        state = DataSetState::dsBrowse;
    }
    void doCancel()
    {
        if (state == DataSetState::dsEdit) {
            dropPending();
        } else if (state == DataSetState::dsInsert) {
            dropPending();
            if (appending)
                cur = viewCount() > 0 ? hi - 1 : -1;
            settleFlags();
        } else {
            return;
        }
        notifyEditing();
        notifyChanged();
    }
    int newSlot(std::uint8_t status, std::uint32_t keyId)
    {
        const int slot = static_cast<int>(store.appendRow(pending, status));
        keyIds.push_back(keyId);
        return slot;
    }
    void doPost()
    {
        const std::uint32_t keyId = indexed() ? orderKeys.idOf(pending[static_cast<std::size_t>(indexCol)]) : 0;
        const std::string key = orderKeys.key(keyId);
        if (state == DataSetState::dsInsert) {
            const int slot = newSlot(rsInserted, keyId);
            log.push_back({static_cast<std::uint32_t>(slot + 1), 0, ckInsert});
            unwritten = true;
            const int pos = indexed() ? upperBound(key) : (appending ? order.size() : insertPos);
            order.insert(pos, slot);
            updateBounds();
            cur = inView(pos) ? pos : clampDisplay(insertDisplay);
        } else {
            const int old = order.at(cur);
            if (!store.rowEquals(static_cast<std::size_t>(old), pending)) {
                const auto oldStatus = store.statuses()[static_cast<std::size_t>(old)];
                const int slot = newSlot(static_cast<std::uint8_t>(rsModified | (oldStatus & rsInserted)), keyId);
                store.statuses()[static_cast<std::size_t>(old)] = static_cast<std::uint8_t>(oldStatus | rsOriginal);
                log.push_back({static_cast<std::uint32_t>(slot + 1), static_cast<std::uint32_t>(old + 1), ckModify});
                unwritten = true;
                if (indexed() && key != keyOf(old)) {
                    // A new category goes after the rows that already have it.
                    const int display = cur - lo;
                    order.erase(cur);
                    const int pos = upperBound(key);
                    order.insert(pos, slot);
                    updateBounds();
                    cur = inView(pos) ? pos : clampDisplay(display);
                } else {
                    order.replace(cur, slot);
                }
            }
        }
        dropPending();
        settleFlags();
        notifyEditing();
        notifyChanged();
    }

    // --- content ---
    // The table's packet: without a change log only the visible rows travel.
    DataPacket buildPacket() const
    {
        DataPacket p;
        p.fields = defs;
        p.changeLog = log;
        for (std::size_t s = 0; s < store.size(); ++s) {
            if (log.empty() && !isVisibleStatus(store.statuses()[s]))
                continue;
            p.rows.push_back(store.row(s));
            p.rowStates.push_back(log.empty() ? 0 : store.statuses()[s]);
        }
        return p;
    }
    // The same packet, moved out of the table (closing clears it next).
    StoredPacket takePacket()
    {
        StoredPacket p{std::move(defs), std::move(log), std::move(store)};
        if (p.changeLog.empty())
            p.rows.keepVisibleOnly();
        return p;
    }
    StoredPacket fieldsPacket() const
    {
        StoredPacket p;
        for (const auto& f : self.m_fields) {
            if (f->m_calculated)
                continue;
            FieldDef def;
            def.name = f->m_name;
            if (f->m_kind == FieldKind::String) {
                def.xmlType = "string";
                def.width = f->m_size;
            } else {
                def.xmlType = "r8";
                if (f->m_kind == FieldKind::Currency)
                    def.subtype = "Money";
            }
            p.fields.push_back(std::move(def));
        }
        p.rows.reset(p.fields.size());
        return p;
    }
    void clearContent()
    {
        defs.clear();
        store.reset(0);
        log.clear();
        keyIds.clear();
        orderKeys.clear();
        order.clear();
        lo = hi = 0;
        cur = -1;
        bof = eof = true;
        pending.clear();
        pendingCalc.clear();
        modified = false;
        rangeActive = false;
        rangeKey.clear();
        invalidateCalc();
    }
    void close()
    {
        if (!active())
            return;
        // A pending change is dropped, not posted.
        dropPending();
        closedPacket = takePacket();
        closedBytes.reset();
        closedError.reset();
        clearContent();
        state = DataSetState::dsInactive;
        notify([](DataLink* l) { l->activeChanged(); });
        notifyChanged();
    }
    void buildOrder()
    {
        std::vector<int> visible;
        visible.reserve(store.size());
        for (std::size_t s = 0; s < store.size(); ++s)
            if (isVisibleStatus(store.statuses()[s]))
                visible.push_back(static_cast<int>(s));
        orderKeys.clear();
        keyIds.assign(store.size(), 0);
        if (indexed()) {
            const auto column = static_cast<std::size_t>(indexCol);
            for (int s : visible) {
                const auto slot = static_cast<std::size_t>(s);
                if (store.kind(slot, column) == RowStore::Text)
                    keyIds[slot] = orderKeys.idOfText(store.text(slot, column));
            }
            visible = sortedByKey(visible);
        }
        order.assign(visible);
        invalidateCalc();
    }
    // The slots in key order, a counting sort on key ranks; stable, so equal
    // categories keep the packet's order.
    std::vector<int> sortedByKey(const std::vector<int>& visible) const
    {
        std::uint32_t rankCount = 0;
        const std::vector<std::uint32_t> rank = orderKeys.ranks(rankCount);
        const auto rankOf = [&](int s) { return rank[keyIds[static_cast<std::size_t>(s)]]; };
        std::vector<std::size_t> next(rankCount + 1, 0);
        for (int s : visible)
            ++next[rankOf(s) + 1];
        std::partial_sum(next.begin(), next.end(), next.begin());
        std::vector<int> sorted(visible.size());
        for (int s : visible)
            sorted[next[rankOf(s)]++] = s;
        return sorted;
    }
    void open(StoredPacket& packet);
};

// Takes the packet's content only once every check has passed, so a refused
// packet is left as it was.
void TClientDataSet::Impl::open(StoredPacket& packet)
{
    // Check every field before anything changes.
    std::vector<int> defIndex(self.m_fields.size(), -1);
    std::vector<int> sizes(self.m_fields.size(), 0);
    for (std::size_t i = 0; i < self.m_fields.size(); ++i) {
        const TField& f = *self.m_fields[i];
        sizes[i] = f.m_size;
        if (f.m_calculated)
            continue;
        auto def = std::find_if(packet.fields.begin(), packet.fields.end(),
                                [&](const FieldDef& d) { return sameName(d.name, f.m_name); });
        if (def == packet.fields.end())
            raise("Champ '" + f.m_name + "' non trouv\u00e9");
        if (def->family() != familyOf(f.m_kind))
            raise("Type inad\u00e9quat pour le champ '" + f.m_name + "', attendu : " + tableTypeName(f.m_kind)
                  + " actuel : " + def->typeName());
        if (f.m_kind == FieldKind::String && def->width > 0 && def->width < f.m_size)
            sizes[i] = def->width;
        defIndex[i] = static_cast<int>(def - packet.fields.begin());
    }
    int newIndexCol = -1;
    if (!indexFieldName.empty())
        if (TField* f = self.FindField(indexFieldName); f && !f->m_calculated)
            newIndexCol = defIndex[static_cast<std::size_t>(f->m_index)];

    clearContent();
    for (std::size_t i = 0; i < self.m_fields.size(); ++i) {
        self.m_fields[i]->m_size = sizes[i];
        self.m_fields[i]->m_defIndex = defIndex[i];
    }
    defs = std::move(packet.fields);
    store = std::move(packet.rows);
    log = std::move(packet.changeLog);
    indexCol = newIndexCol;
    buildOrder();
    state = DataSetState::dsBrowse;
    closedPacket.reset();
    closedBytes.reset();
    if (masterLink) {
        rangeActive = masterOpen();
        rangeKey = rangeActive ? orderKey(masterValue()) : std::string();
    }
    updateBounds();
    cur = viewCount() > 0 ? lo : -1;
    settleFlags();
    bof = true;
    notify([](DataLink* l) { l->activeChanged(); });
    notifyChanged();
}

// --- construction ---

TClientDataSet::TClientDataSet(std::string name) : m_name(std::move(name)), m_impl(std::make_unique<Impl>(*this)) {}

TClientDataSet::~TClientDataSet()
{
    if (m_impl->masterSource && m_impl->masterLink)
        m_impl->masterSource->removeLink(m_impl->masterLink.get());
    for (TDataSource* source : m_impl->sources.items())
        source->forgetDataSet();
}

void TClientDataSet::adoptField(std::unique_ptr<TField> field)
{
    field->m_index = static_cast<int>(m_fields.size());
    m_fieldList.push_back(field.get());
    m_fields.push_back(std::move(field));
}

TField* TClientDataSet::FindField(const std::string& name) const
{
    for (TField* f : m_fieldList)
        if (sameName(f->FieldName(), name))
            return f;
    return nullptr;
}

void TClientDataSet::setIndexFieldNames(const std::string& fieldName)
{
    Impl& d = *m_impl;
    d.indexFieldName = fieldName;
    d.indexCol = -1;
    if (!d.active())
        return;
    if (TField* f = FindField(fieldName); f && !f->m_calculated)
        d.indexCol = f->m_defIndex;
    d.buildOrder();
    d.updateBounds();
    d.cur = d.viewCount() > 0 ? d.lo : -1;
    d.settleFlags();
    d.notifyChanged();
}

void TClientDataSet::setMasterSource(TDataSource* master, const std::string& masterField)
{
    Impl& d = *m_impl;
    if (d.masterSource && d.masterLink)
        d.masterSource->removeLink(d.masterLink.get());
    d.masterLink.reset();
    d.masterSource = master;
    if (master) {
        d.masterLink = std::make_unique<Impl::MasterLink>(d, masterField);
        master->addLink(d.masterLink.get());
    }
    d.follow();
}

// --- state ---

bool TClientDataSet::Active() const { return m_impl->active(); }

void TClientDataSet::setActive(bool active)
{
    Impl& d = *m_impl;
    if (active == d.active())
        return;
    d.prepareChange();
    if (!active) {
        d.close();
        return;
    }
    // A reading or checking error leaves the error or the packet in place, so
    // the next open fails the same way.
    if (d.closedError)
        throw DatabaseError(*d.closedError);
    if (d.closedBytes) {
        std::string bytes = std::move(*d.closedBytes);
        d.closedBytes.reset();
        try {
            d.closedPacket = readPacketInPlace(bytes);
        } catch (const DatabaseError& e) {
            d.closedError = e.what();
            throw;
        }
    }
    if (d.closedPacket) {
        d.open(*d.closedPacket);
    } else {
        StoredPacket fields = d.fieldsPacket();
        d.open(fields);
    }
}

DataSetState TClientDataSet::State() const { return m_impl->state; }
bool TClientDataSet::Modified() const { return m_impl->modified; }

bool TClientDataSet::HasUnwrittenChanges() const
{
    const Impl& d = *m_impl;
    if (!d.active())
        return false;
    if (d.unwritten)
        return true;
    if (!d.modified)
        return false;
    if (d.state == DataSetState::dsInsert)
        return true;
    // An edit that puts back the stored values stores nothing when posted.
    return d.state == DataSetState::dsEdit
        && !d.store.rowEquals(static_cast<std::size_t>(d.order.at(d.cur)), d.pending);
}

void TClientDataSet::UpdateRecord()
{
    if (m_impl->editing())
        m_impl->updateData();
}

void TClientDataSet::markWritten()
{
    m_impl->unwritten = false;
}

// --- editing ---

void TClientDataSet::Insert()
{
    m_impl->requireOpen();
    m_impl->prepareChange();
    CheckBrowseMode();
    m_impl->beginInsert(false);
}

void TClientDataSet::Append()
{
    m_impl->requireOpen();
    m_impl->prepareChange();
    CheckBrowseMode();
    m_impl->beginInsert(true);
}

void TClientDataSet::Edit()
{
    Impl& d = *m_impl;
    d.requireOpen();
    if (d.editing())
        return;
    if (d.viewCount() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    d.pending = d.store.row(static_cast<std::size_t>(d.order.at(d.cur)));
    d.computeCalc(d.pending, d.pendingCalc);
    d.state = DataSetState::dsEdit;
    d.modified = false;
    d.notifyEditing();
}

void TClientDataSet::Post()
{
    Impl& d = *m_impl;
    if (!d.editing())
        d.raise(kNotEditing);
    d.prepareChange();
    d.updateData();
    if (!d.editing())
        d.raise(kNotEditing);
    d.doPost();
}

void TClientDataSet::Cancel()
{
    Impl& d = *m_impl;
    // Dropping the pending row may move a detail table's range: a value the
    // detail refuses stops the cancel too, before anything is dropped.
    if (d.editing())
        d.prepareChange();
    d.doCancel();
}

void TClientDataSet::Delete()
{
    Impl& d = *m_impl;
    d.requireOpen();
    d.prepareChange();
    if (d.state == DataSetState::dsInsert) {
        d.doCancel();
        return;
    }
    if (d.viewCount() == 0)
        d.raise(kEmpty);
    const bool wasEditing = d.state == DataSetState::dsEdit;
    if (wasEditing)
        d.dropPending();
    const int slot = d.order.at(d.cur);
    const int display = d.cur - d.lo;
    d.store.statuses()[static_cast<std::size_t>(slot)] |= rsDeleted;
    d.log.push_back({static_cast<std::uint32_t>(slot + 1), 0, ckDelete});
    d.unwritten = true;
    d.order.erase(d.cur);
    d.updateBounds();
    d.cur = d.clampDisplay(display);
    d.settleFlags();
    if (wasEditing)
        d.notifyEditing();
    d.notifyChanged();
}

void TClientDataSet::EmptyDataSet()
{
    Impl& d = *m_impl;
    d.requireOpen();
    d.prepareChange();
    CheckBrowseMode();
    if (d.store.size() > 0 || !d.log.empty())
        d.unwritten = true;
    d.store.reset(d.defs.size());
    d.log.clear();
    d.keyIds.clear();
    d.orderKeys.clear();
    d.order.clear();
    d.invalidateCalc();
    d.updateBounds();
    d.cur = -1;
    d.settleFlags();
    d.notifyChanged();
}

void TClientDataSet::CheckBrowseMode()
{
    Impl& d = *m_impl;
    d.requireOpen();
    if (!d.editing())
        return;
    d.prepareChange();
    d.updateData();
    if (!d.editing())
        return;
    if (d.modified)
        d.doPost();
    else
        d.doCancel();
}

// --- cursor ---

void TClientDataSet::First()
{
    Impl& d = *m_impl;
    d.requireOpen();
    d.prepareChange();
    CheckBrowseMode();
    d.cur = d.viewCount() > 0 ? d.lo : -1;
    d.bof = true;
    d.eof = d.viewCount() == 0;
    d.notifyChanged();
}

void TClientDataSet::Last()
{
    Impl& d = *m_impl;
    d.requireOpen();
    d.prepareChange();
    CheckBrowseMode();
    d.cur = d.viewCount() > 0 ? d.hi - 1 : -1;
    d.eof = true;
    d.bof = d.viewCount() == 0;
    d.notifyChanged();
}

void TClientDataSet::Next() { MoveBy(1); }
void TClientDataSet::Prior() { MoveBy(-1); }

int TClientDataSet::MoveBy(int distance)
{
    Impl& d = *m_impl;
    d.requireOpen();
    d.prepareChange();
    CheckBrowseMode();
    if (distance == 0 || (distance > 0 && d.eof) || (distance < 0 && d.bof))
        return 0;
    d.bof = d.eof = false;
    if (d.viewCount() == 0) {
        d.bof = d.eof = true;
        return 0;
    }
    const long long wanted = static_cast<long long>(d.cur) + distance;
    const int target = static_cast<int>(std::clamp<long long>(wanted, d.lo, d.hi - 1));
    const int moved = target - d.cur;
    if (moved != distance) {
        if (distance > 0)
            d.eof = true;
        else
            d.bof = true;
    }
    d.cur = target;
    if (moved != 0)
        d.notify([moved](DataLink* l) { l->dataSetScrolled(moved); });
    return moved;
}

bool TClientDataSet::Eof() const { return !m_impl->active() || m_impl->eof; }
bool TClientDataSet::Bof() const { return !m_impl->active() || m_impl->bof; }

int TClientDataSet::RecordCount() const
{
    m_impl->requireOpen();
    return m_impl->viewCount();
}

bool TClientDataSet::IsEmpty() const
{
    return !m_impl->active() || m_impl->viewCount() == 0;
}

// --- display rows ---

int TClientDataSet::displayRowCount() const
{
    const Impl& d = *m_impl;
    if (!d.active())
        return 0;
    return d.viewCount() + (d.state == DataSetState::dsInsert ? 1 : 0);
}

int TClientDataSet::RecNo() const
{
    const Impl& d = *m_impl;
    if (!d.active())
        return -1;
    if (d.state == DataSetState::dsInsert)
        return d.insertDisplay;
    return d.cur < 0 ? -1 : d.cur - d.lo;
}

bool TClientDataSet::isPendingRow(int displayRow) const
{
    return m_impl->state == DataSetState::dsInsert && displayRow == m_impl->insertDisplay;
}

void TClientDataSet::setRecNo(int displayRow)
{
    Impl& d = *m_impl;
    d.requireOpen();
    if (displayRow < 0 || displayRow >= displayRowCount() || displayRow == RecNo())
        return;
    d.prepareChange();
    int pos = displayRow;
    if (d.state == DataSetState::dsInsert && displayRow > d.insertDisplay)
        --pos;
    pos += d.lo;
    const int target = d.order.at(pos);
    // Ending the pending change may shift rows: find the target again by its slot.
    CheckBrowseMode();
    if (pos >= d.order.size() || d.order.at(pos) != target) {
        if (d.indexed()) {
            const std::string& key = d.keyOf(target);
            pos = d.order.partitionPoint([&](int s) { return d.keyOf(s) < key; });
            while (pos < d.order.size() && d.order.at(pos) != target)
                ++pos;
        } else if (pos > 0 && d.order.at(pos - 1) == target) {
            --pos; // a dropped new row stood in front
        } else if (pos + 1 < d.order.size() && d.order.at(pos + 1) == target) {
            ++pos; // a posted new row now stands in front
        } else {
            pos = d.order.find(target);
        }
    }
    if (!d.inView(pos) || pos == d.cur)
        return;
    const int moved = pos - d.cur;
    d.cur = pos;
    d.bof = d.eof = false;
    d.notify([moved](DataLink* l) { l->dataSetScrolled(moved); });
}

Value TClientDataSet::valueAt(int displayRow, const TField& field) const
{
    Impl& d = *m_impl;
    if (!d.active() || d.state == DataSetState::dsCalcFields)
        return Value{};
    if (d.state == DataSetState::dsInsert) {
        if (displayRow == d.insertDisplay)
            return d.pendingField(field);
        if (displayRow > d.insertDisplay)
            --displayRow;
    }
    if (displayRow < 0 || displayRow >= d.viewCount())
        return Value{};
    const int pos = d.lo + displayRow;
    if (d.state == DataSetState::dsEdit && pos == d.cur)
        return d.pendingField(field);
    return d.fieldOf(field, d.order.at(pos));
}

// --- active row ---

Value TClientDataSet::activeValue(const TField& field) const
{
    Impl& d = *m_impl;
    switch (d.state) {
    case DataSetState::dsCalcFields:
        if (field.m_calculated)
            return (*d.calcTarget)[static_cast<std::size_t>(field.m_index)];
        return field.m_defIndex < 0 ? Value{} : (*d.calcStored)[static_cast<std::size_t>(field.m_defIndex)];
    case DataSetState::dsEdit:
    case DataSetState::dsInsert:
        return d.pendingField(field);
    case DataSetState::dsBrowse:
    case DataSetState::dsSetKey:
        return d.cur < 0 ? Value{} : d.fieldOf(field, d.order.at(d.cur));
    case DataSetState::dsInactive:
        break;
    }
    return Value{};
}

void TClientDataSet::assignValue(TField& field, Value v)
{
    Impl& d = *m_impl;
    if (d.state == DataSetState::dsCalcFields) {
        if (!field.m_calculated)
            d.raise(kNotEditing);
        (*d.calcTarget)[static_cast<std::size_t>(field.m_index)] = std::move(v);
        return;
    }
    if (!d.editing())
        d.raise(kNotEditing);
    if (field.m_calculated) {
        d.pendingCalc[static_cast<std::size_t>(field.m_index)] = std::move(v);
    } else {
        if (field.m_defIndex < 0)
            return;
        d.prepareChange(&field);
        d.pending[static_cast<std::size_t>(field.m_defIndex)] = std::move(v);
        d.modified = true;
        d.computeCalc(d.pending, d.pendingCalc);
    }
    d.notify([&field](DataLink* l) { l->recordChanged(&field); });
}

// --- packets ---

DataPacket TClientDataSet::packet() const
{
    const Impl& d = *m_impl;
    if (d.active())
        return d.buildPacket();
    if (d.closedError)
        throw DatabaseError(*d.closedError);
    if (d.closedBytes)
        return readPacket(*d.closedBytes);
    return dataPacket(d.closedPacket ? *d.closedPacket : d.fieldsPacket());
}

void TClientDataSet::openFromPacket(const DataPacket& packet)
{
    Impl& d = *m_impl;
    d.prepareChange();
    d.close();
    // Kept first: a packet the fields refuse fails again at the next open.
    d.closedPacket = storedPacket(packet);
    d.closedBytes.reset();
    d.closedError.reset();
    d.open(*d.closedPacket);
}

void TClientDataSet::openFromPacket(DataPacket&& packet)
{
    openFromPacket(static_cast<const DataPacket&>(packet));
}

PacketView TClientDataSet::packetView() const
{
    const Impl& d = *m_impl;
    d.requireOpen();
    return PacketView{&d.defs, &d.log, &d.store, d.log.empty()};
}

void TClientDataSet::setClosedPacketBytes(std::string bytes)
{
    Impl& d = *m_impl;
    d.prepareChange();
    d.close();
    d.closedPacket.reset();
    d.closedError.reset();
    d.closedBytes = std::move(bytes);
}

// --- history ---

const std::vector<std::uint8_t>& TClientDataSet::slotStatuses() const { return m_impl->store.statuses(); }
const std::vector<ChangeLogEntry>& TClientDataSet::changeLog() const { return m_impl->log; }

const std::vector<Row>& TClientDataSet::slotRows() const
{
    const RowStore& store = m_impl->store;
    std::vector<Row>& rows = m_impl->slotRowsCopy;
    rows.clear();
    for (std::size_t s = 0; s < store.size(); ++s)
        rows.push_back(store.row(s));
    return rows;
}

// --- bound widgets ---

void TClientDataSet::attachDataSource(TDataSource* source)
{
    m_impl->sources.add(source);
}

void TClientDataSet::detachDataSource(TDataSource* source)
{
    m_impl->sources.remove(source);
}

void TClientDataSet::focusControl(TField* field)
{
    bool handled = false;
    m_impl->notify([field, &handled](DataLink* link) {
        if (!handled)
            link->focusControl(field, handled);
    });
}

} // namespace filbrac::data

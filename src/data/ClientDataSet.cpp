/*
 * Moves a table between closed, browsing, editing and inserting, and carries each operation
 * through to the stored rows and the bound links. An edit or insert works on a pending copy of a
 * row: posting stores it in the history as a new slot and has the view place that slot, cancelling
 * drops it. Cursor moves first let detail tables finish through prepareChange, then end this
 * table's own edit with CheckBrowseMode, and tell the links last. Closing parks the content, and
 * the next open checks it against the fields before taking it up again.
 */
#include "ClientDataSet.h"

#include "CalcFields.h"
#include "ChangeHistory.h"
#include "ClosedContent.h"
#include "DataLink.h"
#include "DataSource.h"
#include "Errors.h"
#include "FieldName.h"
#include "MasterLink.h"
#include "OrderKeys.h"
#include "TableView.h"

#include <algorithm>

namespace filbrac::data {

namespace {

// raise() puts the table's name and a colon in front of these texts.
const char* const kNotEditing = "L'ensemble de donn\u00e9es n'est pas en mode Edition ou Insertion";
const char* const kEmpty = "Impossible d'effectuer cette op\u00e9ration sur un ensemble de donn\u00e9es vide";
const char* const kClosed = "Impossible d'effectuer cette op\u00e9ration sur un ensemble de donn\u00e9es ferm\u00e9";

} // namespace

// The table's state machine over its parts: the history holds the rows, the
// view orders and walks them, the master link selects them, and the closed
// content waits for the next open. What stays here is the pending row, the
// calculated fields and telling the bound widgets.
struct TClientDataSet::Impl final : MasterLink::Detail {
    explicit Impl(TClientDataSet& table) : self(table) {}
    TClientDataSet& self;

    DataSetState state = DataSetState::dsInactive;
    ChangeHistory history;
    TableView view;
    ClosedContent closed;
    std::string indexFieldName;
    std::unique_ptr<MasterLink> masterLink;

    // Pending row.
    Row pending;
    // Indexed by the field's place in the table, while `pending` is indexed by packet column.
    Row pendingCalc;
    bool modified = false;
    bool appending = false;
    int insertPos = 0;               // where a posted insert goes in default order
    int insertDisplay = 0;           // display row of the pending insert

    CalcFields calc;

    ObserverList<TDataSource> sources;

    bool editing() const { return state == DataSetState::dsEdit || state == DataSetState::dsInsert; }
    bool active() const { return state != DataSetState::dsInactive; }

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
    void invalidateCalc() { calc.invalidate(); }

    // --- calculated fields (CalcFields.h) ---
    void computeCalc(const Row& stored, Row& values) { calc.compute(self, state, stored, values); }
    // A calculated field is found by its place in the table, a stored one by its column in the
    // packet. With fields A, B (calculated) and C over a packet holding A and C, field C has
    // m_index 2 but m_defIndex 1. A stored field without a column reads as null.
    Value fieldOf(const TField& field, int slot)
    {
        if (field.m_calculated)
            return calc.ofSlot(self, state, history, slot)[static_cast<std::size_t>(field.m_index)];
        if (field.m_defIndex < 0)
            return Value{};
        return history.store().value(static_cast<std::size_t>(slot), static_cast<std::size_t>(field.m_defIndex));
    }
    // The pending row's counterpart of fieldOf. Calculated values come from pendingCalc, which
    // beginInsert, Edit and assignValue fill, so no handler runs here.
    Value pendingField(const TField& field) const
    {
        if (field.m_calculated)
            return pendingCalc[static_cast<std::size_t>(field.m_index)];
        if (field.m_defIndex < 0)
            return Value{};
        return pending[static_cast<std::size_t>(field.m_defIndex)];
    }

    // --- master ---
    // Takes the master's current value as the range; true when it changed.
    bool takeRange()
    {
        // The master's value is read only while the master is open; otherwise the key is empty.
        const bool open = masterLink && masterLink->masterOpen();
        return view.setRange(open, open ? OrderKeys::keyOf(masterLink->masterValue()) : std::string());
    }
    void endPendingChange() override
    {
        if (editing())
            self.CheckBrowseMode();
    }
    // Ends the pending row while the old range still stands, then takes the master's value. When
    // the range is unchanged the cursor stays where it is.
    void follow() override
    {
        // During a calculation the state reads dsCalcFields, so CheckBrowseMode would see no edit
        // to end and the range could move beneath a pending row.
        if (!active() || state == DataSetState::dsCalcFields)
            return;
        self.CheckBrowseMode();
        if (!takeRange())
            return;
        view.first();
        notifyChanged();
    }

    // --- editing ---
    void beginInsert(bool append)
    {
        appending = append;
        // insertPos is a position among all rows of the view, insertDisplay a row of the displayed
        // range. With a range starting at position 10 and its third row current, they become 12
        // and 2.
        if (append || view.position() < 0) {
            insertPos = view.size();
            insertDisplay = append ? view.count() : 0;
        } else {
            insertPos = view.position();
            insertDisplay = view.displayOfCurrent();
        }
        pending.assign(history.fields().size(), Value{});
        // A row added to a detail table starts with the master's value in the index column, so
        // that it belongs to the range on display.
        if (masterLink && view.indexed())
            pending[static_cast<std::size_t>(view.indexColumn())] = masterLink->masterValue();
        // Runs before the state becomes dsInsert: the calculation puts back the state it found, so
        // a handler that throws leaves the table browsing.
        computeCalc(pending, pendingCalc);
        state = DataSetState::dsInsert;
        modified = false;
        view.clearFlags();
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
    // Outside an edit or insert this does nothing and tells no one, so a browsing table may be
    // cancelled freely.
    void doCancel()
    {
        if (state == DataSetState::dsEdit) {
            dropPending();
        } else if (state == DataSetState::dsInsert) {
            dropPending();
            if (appending)
                view.toLastQuietly();
            else
                view.settleFlags();
        } else {
            return;
        }
        notifyEditing();
        notifyChanged();
    }
    // Stores the pending row and returns to browsing. Both callers have first let the detail
    // tables finish, collected the widgets' input and checked that the edit is still on.
    void doPost()
    {
        std::optional<Row> before;
        if (state == DataSetState::dsInsert) {
            view.noteNewSlot(pending);
            const int slot = history.insert(pending);
            view.placeNew(slot, appending ? view.size() : insertPos, insertDisplay);
        } else {
            const int old = view.currentSlot();
            // An edit that ends with the stored values makes no slot and no log entry. The test
            // also keeps modify from returning -1, which would be handed to the view as a slot.
            if (!history.rowEquals(old, pending)) {
                // `before` stays empty for an insert and for an edit that changed nothing, and
                // OnRowModified is then not called.
                before = history.row(old);
                view.noteNewSlot(pending);
                view.replaceCurrent(history.modify(old, pending));
            }
        }
        // The state is back to browsing before anyone is told, so a link that reads the table gets
        // the stored row. The new version has its own slot number, so values cached for the old
        // slot cannot be taken for it.
        dropPending();
        view.settleFlags();
        notifyEditing();
        notifyChanged();
        self.tellStoredChange();
        if (before && self.OnRowModified)
            self.OnRowModified(self, *before);
    }

    // --- content ---
    StoredPacket fieldsPacket() const
    {
        // An empty packet made from the table's own fields, for an open or a packet() call when no
        // content was kept. Calculated fields have no column in it, which is why column numbers
        // and field numbers can differ.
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
    // Leaves the state alone; the caller sets it.
    void clearContent()
    {
        history.clear();
        view.clear(true);
        pending.clear();
        pendingCalc.clear();
        modified = false;
        invalidateCalc();
    }
    void close()
    {
        if (!active())
            return;
        // A pending change is dropped, not posted.
        dropPending();
        // Must come before clearContent, which would drop the rows instead of letting them be
        // kept.
        closed.keep(history.release());
        clearContent();
        // Set before the links are told, so they already find the table closed.
        state = DataSetState::dsInactive;
        notify([](DataLink* l) { l->activeChanged(); });
        notifyChanged();
    }
    void open(StoredPacket& packet);
};

// Takes the packet's content only once every check has passed, so a refused
// packet is left as it was.
void TClientDataSet::Impl::open(StoredPacket& packet)
{
    // Check every field before anything changes.
    std::vector<int> defIndex(self.m_fields.size(), -1);
    // Column numbers and sizes are gathered on the side, since a later field may still raise after
    // earlier ones have passed.
    std::vector<int> sizes(self.m_fields.size(), 0);
    for (std::size_t i = 0; i < self.m_fields.size(); ++i) {
        const TField& f = *self.m_fields[i];
        sizes[i] = f.m_size;
        if (f.m_calculated)
            continue;
        // Matching by name lets the packet's columns stand in another order than the fields.
        // Columns that no field names are accepted and stay in the history.
        auto def = std::find_if(packet.fields.begin(), packet.fields.end(),
                                [&](const FieldDef& d) { return sameFieldName(d.name, f.m_name); });
        if (def == packet.fields.end())
            raise("Champ '" + f.m_name + "' non trouv\u00e9");
        if (def->family() != familyOf(f.m_kind))
            raise("Type inad\u00e9quat pour le champ '" + f.m_name + "', attendu : " + tableTypeName(f.m_kind)
                  + " actuel : " + def->typeName());
        // A narrower column limits the field: size 50 over width 30 gives 30, while size 30 over
        // width 50 stays 30. Width 0 sets no limit.
        if (f.m_kind == FieldKind::String && def->width > 0 && def->width < f.m_size)
            sizes[i] = def->width;
        defIndex[i] = static_cast<int>(def - packet.fields.begin());
    }
    // The fields still carry the column numbers of the previous content here, so the index column
    // is taken from defIndex. An unknown or calculated index field leaves -1.
    int newIndexCol = -1;
    if (!indexFieldName.empty())
        if (TField* f = self.FindField(indexFieldName); f && !f->m_calculated)
            newIndexCol = defIndex[static_cast<std::size_t>(f->m_index)];

    clearContent();
    for (std::size_t i = 0; i < self.m_fields.size(); ++i) {
        self.m_fields[i]->m_size = sizes[i];
        self.m_fields[i]->m_defIndex = defIndex[i];
    }
    history.adopt(std::move(packet));
    view.setIndexColumn(newIndexCol);
    view.rebuild(history.store());
    state = DataSetState::dsBrowse;
    // The packet may be the kept one itself, so it is forgotten only after its content has been
    // moved out.
    closed.forget();
    // The range must stand before first() looks for the first row.
    if (masterLink)
        takeRange();
    view.first();
    notify([](DataLink* l) { l->activeChanged(); });
    notifyChanged();
}

// Takes over the file's content, when given, and then applies this copy's own changes to it. The
// slots in `deleted` are used after that replacement, so with a file they must be slots of the
// file's content.
void TClientDataSet::adoptFileRows(StoredPacket* file, const std::vector<int>& deleted, const std::vector<Row>& added)
{
    Impl& d = *m_impl;
    // Opening the file's content drops the present rows, so the current one is copied by value to
    // be recognized afterwards.
    const auto current = d.view.position() < 0 ? std::optional<Row>() : d.history.row(d.view.currentSlot());
    const int display = d.view.displayOfCurrent();
    d.prepareChange();
    if (file) {
        d.open(*file);
        // adopt leaves the mark as it was, but content that comes from the file is written by
        // definition. The loops below set the mark again if they log anything.
        d.history.markWritten();
    }
    // This copy's changes, logged after the file's history, unwritten until the next save.
    for (int slot : deleted)
        d.history.remove(slot);
    for (const Row& row : added)
        d.history.insert(row);
    d.invalidateCalc();
    d.view.rebuild(d.history.store());
    if (d.masterLink)
        d.takeRange();
    d.view.first();
    // Slot numbers may have changed, so the row is sought by its values. The cursor has just been
    // put on the first row, which lets a display row serve as the distance to move.
    d.view.moveBy(d.view.displayWhere([&](int s) { return current && d.history.rowEquals(s, *current); }, display));
    d.notifyChanged();
}

// --- construction ---

TClientDataSet::TClientDataSet(std::string name) : m_name(std::move(name)), m_impl(std::make_unique<Impl>(*this)) {}

TClientDataSet::~TClientDataSet()
{
    // The link goes first, while the rest of the table it works on still exists; the sources then
    // let go of their pointer to this table.
    m_impl->masterLink.reset();
    for (TDataSource* source : m_impl->sources.items())
        source->forgetDataSet();
}

void TClientDataSet::adoptField(std::unique_ptr<TField> field)
{
    // Rows of calculated values are indexed by this number, so it must stay the field's place in
    // m_fields.
    field->m_index = static_cast<int>(m_fields.size());
    m_fieldList.push_back(field.get());
    m_fields.push_back(std::move(field));
}

TField* TClientDataSet::FindField(const std::string& name) const
{
    for (TField* f : m_fieldList)
        if (sameFieldName(f->FieldName(), name))
            return f;
    return nullptr;
}

void TClientDataSet::setIndexFieldNames(const std::string& fieldName)
{
    Impl& d = *m_impl;
    // The name is remembered because each open resolves it again against the new packet's columns.
    // On a closed table nothing more is needed.
    d.indexFieldName = fieldName;
    // Stands when the name is empty, unknown or that of a calculated field, none of which gives a
    // stored column to sort by.
    d.view.setIndexColumn(-1);
    if (!d.active())
        return;
    if (TField* f = FindField(fieldName); f && !f->m_calculated)
        d.view.setIndexColumn(f->m_defIndex);
    d.view.rebuild(d.history.store());
    d.invalidateCalc();
    d.view.resetCursor();
    d.notifyChanged();
}

void TClientDataSet::setMasterSource(TDataSource* master, const std::string& masterField)
{
    Impl& d = *m_impl;
    // The old link is gone before a new one is made. With a null master none replaces it, and
    // follow() then takes the range without a master.
    d.masterLink.reset();
    if (master)
        d.masterLink = std::make_unique<MasterLink>(d, *master, masterField);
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
    if (StoredPacket* kept = d.closed.packetToOpen()) {
        d.open(*kept);
    } else {
        // Nothing was kept, so the table opens without rows, its columns made from its own fields.
        StoredPacket fields = d.fieldsPacket();
        d.open(fields);
    }
}

DataSetState TClientDataSet::State() const { return m_impl->state; }
bool TClientDataSet::Modified() const { return m_impl->modified; }

// Looks at stored changes first, then at the pending row. An insert counts once a stored field has
// been assigned; an untouched one would be cancelled by CheckBrowseMode, not posted.
bool TClientDataSet::HasUnwrittenChanges() const
{
    const Impl& d = *m_impl;
    if (!d.active())
        return false;
    if (d.history.unwritten())
        return true;
    if (!d.modified)
        return false;
    if (d.state == DataSetState::dsInsert)
        return true;
    // An edit that puts back the stored values stores nothing when posted.
    return d.state == DataSetState::dsEdit && !d.history.rowEquals(d.view.currentSlot(), d.pending);
}

void TClientDataSet::UpdateRecord()
{
    if (m_impl->editing())
        m_impl->updateData();
}

// The slot a pending edit would replace. An insert gives -1 too, since its row has no slot yet.
int TClientDataSet::editedSlot() const { return m_impl->state == DataSetState::dsEdit ? m_impl->view.currentSlot() : -1; }

void TClientDataSet::collectTypedText(std::vector<TypedText>& out) { m_impl->notify([&out](DataLink* l) { l->typedText(out); }); }

void TClientDataSet::markWritten()
{
    m_impl->history.markWritten();
    tellStoredChange();
}

void TClientDataSet::markUnwritten()
{
    m_impl->history.markUnwritten();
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
    // Posts or cancels the row in hand, so that beginInsert starts from a browsing table and a
    // settled cursor.
    CheckBrowseMode();
    m_impl->beginInsert(true);
}

// An edit or insert already under way simply goes on. A table without rows on display starts an
// insert, as there is no row to copy.
void TClientDataSet::Edit()
{
    Impl& d = *m_impl;
    d.requireOpen();
    if (d.editing())
        return;
    if (d.view.count() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    // The edit works on a copy; the slot in the history stays as stored until doPost.
    d.pending = d.history.row(d.view.currentSlot());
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
    // Links hand over what was entered but not yet assigned. That can run code which ends the
    // edit, so the state is tested a second time before posting.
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
    // A pending insert has no stored row to remove, so deleting it is the same as cancelling.
    // During an edit the pending values are dropped and the stored row itself is removed.
    if (d.state == DataSetState::dsInsert) {
        d.doCancel();
        return;
    }
    if (d.view.count() == 0)
        d.raise(kEmpty);
    // Remembered because dropPending resets the state, while the links must still hear that the
    // edit is over.
    const bool wasEditing = d.state == DataSetState::dsEdit;
    if (wasEditing)
        d.dropPending();
    // The history goes first: it needs the current slot, which removeCurrent takes out of the
    // view.
    d.history.remove(d.view.currentSlot());
    d.view.removeCurrent();
    d.view.settleFlags();
    if (wasEditing)
        d.notifyEditing();
    d.notifyChanged();
    tellStoredChange();
}

void TClientDataSet::EmptyDataSet()
{
    Impl& d = *m_impl;
    d.requireOpen();
    d.prepareChange();
    CheckBrowseMode();
    d.history.empty();
    d.view.clear(false);
    // Slot numbers start from 0 again after this, so values cached for an old slot could otherwise
    // answer for a new row.
    d.invalidateCalc();
    d.notifyChanged();
    tellStoredChange();
}

// Ends a pending edit or insert: posted when a stored field was assigned, cancelled otherwise.
// updateData has to precede that choice, because input handed over by the links may be what sets
// `modified`. A value refused on the way throws and leaves the edit open.
void TClientDataSet::CheckBrowseMode()
{
    Impl& d = *m_impl;
    d.requireOpen();
    if (!d.editing())
        return;
    d.prepareChange();
    d.updateData();
    // A link may have posted or cancelled the row while it was told.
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
    d.view.first();
    d.notifyChanged();
}

void TClientDataSet::Last()
{
    Impl& d = *m_impl;
    d.requireOpen();
    d.prepareChange();
    CheckBrowseMode();
    d.view.last();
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
    // The view answers with the distance really covered. Links receive that figure, not the one
    // asked for, and hear nothing when the cursor stayed put.
    const int moved = d.view.moveBy(distance);
    if (moved != 0)
        d.notify([moved](DataLink* l) { l->dataSetScrolled(moved); });
    return moved;
}

bool TClientDataSet::Eof() const { return !m_impl->active() || m_impl->view.eof(); }
bool TClientDataSet::Bof() const { return !m_impl->active() || m_impl->view.bof(); }

int TClientDataSet::RecordCount() const
{
    m_impl->requireOpen();
    return m_impl->view.count();
}

bool TClientDataSet::IsEmpty() const
{
    return !m_impl->active() || m_impl->view.count() == 0;
}

// --- display rows ---

int TClientDataSet::displayRowCount() const
{
    const Impl& d = *m_impl;
    if (!d.active())
        return 0;
    // A pending insert is shown as a row of its own, which the view does not count.
    return d.view.count() + (d.state == DataSetState::dsInsert ? 1 : 0);
}

int TClientDataSet::RecNo() const
{
    const Impl& d = *m_impl;
    if (!d.active())
        return -1;
    if (d.state == DataSetState::dsInsert)
        return d.insertDisplay;
    return d.view.displayOfCurrent();
}

bool TClientDataSet::isPendingRow(int displayRow) const
{
    return m_impl->state == DataSetState::dsInsert && displayRow == m_impl->insertDisplay;
}

void TClientDataSet::setRecNo(int displayRow)
{
    Impl& d = *m_impl;
    d.requireOpen();
    // Asking for the row already current returns here, so it does not end an edit.
    if (displayRow < 0 || displayRow >= displayRowCount() || displayRow == RecNo())
        return;
    d.prepareChange();
    int pos = displayRow;
    // The view does not know the pending insert, so display rows below it are one too high: with
    // the insert at row 3, display row 5 is row 4 of the view.
    if (d.state == DataSetState::dsInsert && displayRow > d.insertDisplay)
        --pos;
    pos += d.view.firstPosition();
    // Taken before CheckBrowseMode, while `pos` still points at the wanted row.
    const int target = d.view.slotAt(pos);
    // Ending the pending change may shift rows: the view finds the target again by its slot.
    CheckBrowseMode();
    const int moved = d.view.moveToSlot(pos, target);
    if (moved != 0)
        d.notify([moved](DataLink* l) { l->dataSetScrolled(moved); });
}

Value TClientDataSet::valueAt(int displayRow, const TField& field) const
{
    Impl& d = *m_impl;
    // A handler that reads display rows gets null; working out their calculated fields here could
    // run the handler inside itself.
    if (!d.active() || d.state == DataSetState::dsCalcFields)
        return Value{};
    if (d.state == DataSetState::dsInsert) {
        if (displayRow == d.insertDisplay)
            return d.pendingField(field);
        if (displayRow > d.insertDisplay)
            --displayRow;
    }
    if (displayRow < 0 || displayRow >= d.view.count())
        return Value{};
    const int pos = d.view.firstPosition() + displayRow;
    // The row being edited shows its pending values in place of the stored ones.
    if (d.state == DataSetState::dsEdit && pos == d.view.position())
        return d.pendingField(field);
    return d.fieldOf(field, d.view.slotAt(pos));
}

// --- active row ---

Value TClientDataSet::activeValue(const TField& field) const
{
    Impl& d = *m_impl;
    switch (d.state) {
    // Inside the handler the row read is the one being calculated, which need not be the current
    // row.
    case DataSetState::dsCalcFields:
        if (field.m_calculated)
            return d.calc.target()[static_cast<std::size_t>(field.m_index)];
        return field.m_defIndex < 0 ? Value{} : d.calc.stored()[static_cast<std::size_t>(field.m_defIndex)];
    case DataSetState::dsEdit:
    case DataSetState::dsInsert:
        return d.pendingField(field);
    case DataSetState::dsBrowse:
    case DataSetState::dsSetKey:
        return d.view.position() < 0 ? Value{} : d.fieldOf(field, d.view.currentSlot());
    case DataSetState::dsInactive:
        break;
    }
    return Value{};
}

void TClientDataSet::assignValue(TField& field, Value v)
{
    Impl& d = *m_impl;
    if (d.state == DataSetState::dsCalcFields) {
        // The handler may set calculated fields only; assigning a stored one raises.
        if (!field.m_calculated)
            d.raise(kNotEditing);
        d.calc.target()[static_cast<std::size_t>(field.m_index)] = std::move(v);
        return;
    }
    if (!d.editing())
        d.raise(kNotEditing);
    if (field.m_calculated) {
        // Does not mark the row as modified. The value lasts until the next assignment to a stored
        // field, which calculates the whole row anew.
        d.pendingCalc[static_cast<std::size_t>(field.m_index)] = std::move(v);
    } else {
        // A field without a column has nowhere to keep the value, which is dropped without an
        // error.
        if (field.m_defIndex < 0)
            return;
        // Comes before the assignment, so that a detail table which refuses its own pending change
        // stops this one with the old value still in place.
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
        return d.history.packet();
    // A closed table answers with the content it kept, or failing that with its field definitions
    // and no rows.
    if (std::optional<DataPacket> kept = d.closed.packet())
        return std::move(*kept);
    return dataPacket(d.fieldsPacket());
}

void TClientDataSet::openFromPacket(const DataPacket& packet)
{
    Impl& d = *m_impl;
    d.prepareChange();
    d.close();
    // Kept first: a packet the fields refuse fails again at the next open.
    d.closed.keep(storedPacket(packet));
    d.open(*d.closed.packetToOpen());
}

PacketView TClientDataSet::packetView() const
{
    const Impl& d = *m_impl;
    d.requireOpen();
    // The view holds pointers into this table's history: it must not outlive the table, and
    // closing empties what it points to.
    return d.history.view();
}

void TClientDataSet::setClosedPacketBytes(std::string bytes)
{
    Impl& d = *m_impl;
    d.prepareChange();
    d.close();
    // Replaces what close() has just kept. The next open asks for the packet made from these
    // bytes.
    d.closed.keepBytes(std::move(bytes));
}

const ChangeHistory& TClientDataSet::history() const
{
    return m_impl->history;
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
        // The first link to set `handled` ends the search; the links after it are passed over.
        if (!handled)
            link->focusControl(field, handled);
    });
}

} // namespace filbrac::data

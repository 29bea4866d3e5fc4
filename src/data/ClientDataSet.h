#pragma once
// TClientDataSet: an in-memory table with fields, a cursor over its view, an
// editing state with one pending row, and a change history kept as numbered
// row slots plus a change log. Every operation either completes or raises a
// DatabaseError and leaves the table as it was.
#include "DataLink.h"
#include "DataPacket.h"
#include "Field.h"
#include "RowMerge.h"

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace filbrac::data {

class TDataSource;
class DataLink;
class ChangeHistory;
struct PacketView;
struct StoredPacket;

enum class DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };

class TClientDataSet {
public:
    explicit TClientDataSet(std::string name);
    ~TClientDataSet();
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    const std::string& Name() const { return m_name; }

    // Field objects, created by the owner before the table is first opened;
    // the table owns them. Stored fields become the table's columns in order.
    template <class F, class... Args>
    F& addField(Args&&... args)
    {
        auto field = std::make_unique<F>(*this, std::forward<Args>(args)...);
        F& ref = *field;
        adoptField(std::move(field));
        return ref;
    }
    const std::vector<TField*>& Fields() const { return m_fieldList; }
    TField* FindField(const std::string& name) const;
    // Called with the table whenever calculated fields of a row are computed.
    std::function<void(TClientDataSet&)> OnCalcFields;

    // Order by one text field ("Categories"), collated; "" for the default order.
    void setIndexFieldNames(const std::string& fieldName);
    // Makes this table follow the current row of the master's table, matching
    // `masterField` of the master against this table's index field.
    void setMasterSource(TDataSource* master, const std::string& masterField);

    // --- state ---
    bool Active() const;
    // false: drops a pending change and keeps the content as a packet.
    // true: rebuilds from that packet (may throw its reading/checking error and stay closed).
    void setActive(bool active);
    DataSetState State() const;
    bool Modified() const;   // pending row assigned since Edit/Insert began
    // Whether the table holds a change that no write has reached: a row
    // posted, changed or deleted, or the rows emptied, since the table was
    // last loaded from or saved to a file (closing and reopening keep the
    // mark), or a pending row that a post would store. A closed table
    // answers false: no save can write it.
    bool HasUnwrittenChanges() const;
    // Bound controls write any text still being typed into the pending row;
    // nothing happens outside dsEdit and dsInsert. May throw the field's error.
    void UpdateRecord();

    // --- editing ---
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void EmptyDataSet();
    void CheckBrowseMode();

    // --- cursor ---
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);       // returns the distance moved
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;        // rows in the view (pending insert not counted)
    bool IsEmpty() const;

    // --- rows as bound widgets see them (the view plus a pending inserted row) ---
    int displayRowCount() const;
    int RecNo() const;              // 0-based display row of the current row, -1 when none
    void setRecNo(int displayRow);  // a bound widget's row move (ends the pending change)
    bool isPendingRow(int displayRow) const;
    Value valueAt(int displayRow, const TField& field) const; // calculated fields computed

    // --- data packets (files read and write them) ---
    // The table's whole content as a packet (history rules applied). Open tables only.
    DataPacket packet() const;
    // Replaces content with the packet and opens: checks fields, builds the view,
    // first row current. On error the table stays closed and the error is raised.
    void openFromPacket(const DataPacket& packet);
    void openFromPacket(DataPacket&& packet) { openFromPacket(static_cast<const DataPacket&>(packet)); }
    // What packet() gives, read in place (PacketFormat.h): valid until the
    // table next changes. Open tables only.
    PacketView packetView() const;
    // Replaces the content kept while closed with raw packet bytes (a file's
    // content); the next open reads them.
    void setClosedPacketBytes(std::string bytes);
    void LoadFromFile(const std::string& path);
    // Writes the table to its file. When the file is the one the table last
    // read or wrote and holds other bytes by now (another computer wrote it
    // through a synced folder), its rows are merged first: this copy's
    // changes since then go on top of the file's rows (RowMerge.h), the table
    // shows the result and that is written. A changed file that cannot be
    // read stops the save with its error, the table as it was.
    void SaveToFile(const std::string& path);
    // What takeFileChanges did.
    enum class FileUpdate { Unchanged, Reloaded, Merged, Busy };
    // Brings in the file's bytes when they are no longer those last read or
    // written: a table without unwritten changes takes the file's content as
    // a load does (Reloaded); a table with some merges as a save would, and
    // keeps its own changes unwritten (Merged). Nothing is written either
    // way, and the current row stays on the same row where it can. A table
    // with a pending row answers Busy and changes nothing. Raises the file's
    // reading error, the table as it was.
    FileUpdate takeFileChanges(const std::string& path);
    // The one way a copy's rows (a recovery copy, a sync tool's conflict
    // copy) come into the table: the copy's changes since `base`, the rows
    // its file held when it was made, are applied to the rows held now
    // (planCopyMerge, fields matched by name), as posted rows left
    // unwritten; the table's own base stays, so the next write merges with
    // whatever the file holds then. Taking a copy again adds nothing. An
    // empty base adds the rows the table lacks. Returns whether the table
    // changed. Raises the field errors of a load, the table as it was.
    bool takeCopyRows(const DataPacket& copy, const RowFingerprints& base);
    // The fingerprint (ContentHash.h) of the file's bytes as this table last
    // read them from its file or wrote them there; none before the first.
    std::optional<std::uint64_t> fileHash() const { return m_fileHash; }
    // The file's rows then, by their fingerprints with the fields in the
    // table's order: the base that the next write merges against.
    const RowFingerprints& fileRows() const { return m_fileRows; }
    // How many writes of its file the table has made.
    std::uint64_t writeCount() const { return m_writes; }
    // One write of the table's own file: what was written and the file's
    // rows that the written rows were merged with (its base).
    struct FileWrite {
        std::string path;
        std::uint64_t writtenHash = 0;
        const RowFingerprints* base = nullptr;
    };
    // Called after each write of the table's own file.
    std::function<void(TClientDataSet&, const FileWrite&)> OnFileWritten;
    // Called after each change that no write has reached is stored (a posted
    // row, a deletion, the rows emptied) and after a load or a save has made
    // the content match its file again: a recovery copy follows the table.
    std::function<void(TClientDataSet&)> OnStoredChange;
    // Called after a post has changed a row already stored (an edit, not an
    // insert), with that row's values before the change (TField::valueIn).
    std::function<void(TClientDataSet&, const Row& before)> OnRowModified;
    // Called once a merge with the file's rows (a save's or takeFileChanges')
    // has kept a line in two versions, or a line changed on one side over its
    // deletion on the other: one French sentence per line (MergeNotice.h).
    std::function<void(TClientDataSet&, const std::vector<std::string>&)> OnMergeNotice;
    // Opens on a recovered packet whose rows no write has reached: they stay
    // marked unwritten, for a save or the quit question to write. On error
    // the table keeps what it held and the error is raised.
    void openUnwritten(const DataPacket& recovered);
    // What a recovery copy keeps: the content as a post of the pending row
    // would leave it, with the text still being typed into bound controls
    // taken as typing takes it (a text its field would refuse is left out).
    // Nothing when no write, post or typed text is owed. Open tables only.
    std::optional<DataPacket> unwrittenPacket();

    // --- bound widgets (through TDataSource) ---
    void attachDataSource(TDataSource* source);
    void detachDataSource(TDataSource* source);
    // Asks every bound widget to focus `field`; the first that can, does.
    void focusControl(TField* field);

private:
    friend class TField;
    // The tests' window on the row slots and the change log.
    friend class TableInspector;
    struct Impl;
    void adoptField(std::unique_ptr<TField> field);
    // The content now matches a file: a load filled it or a save wrote it.
    void markWritten();
    void markUnwritten();
    void tellStoredChange();
    // The slot of the row being changed in dsEdit, else -1.
    int editedSlot() const;
    // The bound controls' text not yet written into their fields.
    void collectTypedText(std::vector<TypedText>& out);
    // The file's bytes when they differ from those last read or written
    // there; nothing when they do not, or the file is missing or empty.
    std::optional<std::string> changedFileBytes(const std::string& fullPath) const;
    // Whether the file is the one this table last read or wrote.
    bool isOwnFile(const std::string& fullPath) const { return m_fileHash && fullPath == m_filePath; }
    // The stored fields' columns in the table's content, and in a packet's
    // fields by name (raising a load's field errors when one is missing or
    // of another family).
    ColumnMap storedColumns() const;
    ColumnMap columnsIn(const std::vector<FieldDef>& fields) const;
    // A row in the table's field order laid out in `fields`' order; a field
    // the table lacks is null.
    Row rowInColumns(const Row& row, const std::vector<FieldDef>& fields) const;
    // The file's rows with this copy's changes since its base applied when
    // `keepOurs`, or alone otherwise, as the table's content.
    void takeFileBytes(const std::string& fullPath, std::string bytes, bool keepOurs);
    // The file's packet as the table's content (none: the content stays),
    // then the slots `deleted` and the rows `added` (in the content's
    // columns) as logged changes; the current row stays on its row. The
    // table must be open and in dsBrowse.
    void adoptFileRows(StoredPacket* file, const std::vector<int>& deleted, const std::vector<Row>& added);
    // What a merge of `ours` into `theirs` by `plan` tells the user.
    std::vector<std::string> mergeNotices(const std::vector<Row>& ours, const std::vector<Row>& theirs,
                                          const RowMergePlan& plan) const;
    Value activeValue(const TField& field) const;
    void assignValue(TField& field, Value v);
    const ChangeHistory& history() const;

    std::string m_name;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TField*> m_fieldList;
    std::unique_ptr<Impl> m_impl;
    std::optional<std::uint64_t> m_fileHash;
    // The file those bytes were in, and its visible rows then: the base of a merge.
    std::string m_filePath;
    RowFingerprints m_fileRows;
    std::uint64_t m_writes = 0;
};

} // namespace filbrac::data

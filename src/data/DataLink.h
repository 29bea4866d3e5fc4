#pragma once
// The observer through which bound widgets hear of a table's changes.
// A widget implements it and registers through a TDataSource.
#include <string>
#include <vector>

namespace filbrac::data {

class TField;

// Text typed into a control for `field` that has not been written into it.
struct TypedText {
    TField* field = nullptr;
    std::string utf8;
};

class DataLink {
public:
    virtual ~DataLink() = default;
    // The view changed in a way that needs a full refresh: open, close, rows
    // added or removed, the range of the products table, a post or cancel.
    virtual void dataSetChanged() = 0;
    // The current row moved within an unchanged view.
    virtual void dataSetScrolled(int distance) { (void)distance; }
    // A value of the pending row changed; field is null for the whole row.
    virtual void recordChanged(TField* field) { (void)field; }
    // The state (dsBrowse, dsEdit, dsInsert) changed.
    virtual void editingChanged() {}
    // The table opened or closed.
    virtual void activeChanged() {}
    // The table is about to move, change its rows, end its own pending change,
    // open or close, or (field set) to take a new value for `field`. A detail
    // table ends its pending change here, so that its error stops the
    // operation before anything has changed. May throw.
    virtual void aboutToChange(TField* field) { (void)field; }
    // Write any text still being typed into its field (before a post or a
    // row change). May throw the field's error.
    virtual void updateData() {}
    // Adds the text still being typed, without writing it anywhere (a
    // recovery copy keeps it while the user types).
    virtual void typedText(std::vector<TypedText>& out) { (void)out; }
    // FocusControl: a widget showing `field` that can take the focus does so
    // and sets handled.
    virtual void focusControl(TField* field, bool& handled) { (void)field; (void)handled; }
    // The link's TDataSource is being destroyed: forget it, do not unregister.
    virtual void dataSourceDestroyed() {}
};

} // namespace filbrac::data

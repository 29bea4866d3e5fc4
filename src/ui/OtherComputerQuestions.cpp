/*
 * Tells the user about changes merged from elsewhere, and asks whether a file that a table refuses
 * may go to the trash so that the table's rows are written in its place. A save asks at once,
 * while the watch waits for a quiet moment. Both record the content they ask about in one map,
 * which the watch consults before it asks again.
 */
#include "OtherComputerQuestions.h"

#include "ContentHash.h"
#include "Errors.h"
#include "FileBytes.h"
#include "Udm.h"

#include "MessageBoxes.h"
#include "QuietMoment.h"
#include "Trash.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <exception>

namespace filbrac::ui {

using namespace filbrac::widgets;

namespace {

// The content of each damaged file already offered, so that the watch asks once.
QHash<QString, quint64>& offeredContents()
{
    static QHash<QString, quint64> offered;
    return offered;
}

// Gives 0 for a file that cannot be read, so that repeated looks at it compare equal and ask once.
std::uint64_t contentNow(const std::string& path)
{
    try {
        return filbrac::data::contentHash(filbrac::data::readFileBytes(path));
    } catch (const std::exception&) {
        return 0;
    }
}

// "&Non" first in Return's way: the damaged file stays and nothing is written.
bool setAsideOnYes(const std::string& message, const std::string& path)
{
    QString question = QString::fromStdString(message);
    if (!question.endsWith(u'.'))
        question += u'.';
    question += QStringLiteral("\n\nMettre ce fichier \u00e0 la corbeille et y enregistrer les lignes de cet ordinateur ?");
    if (messageDlg(QStringLiteral("Confirmer"), question, {MsgButton::Yes, MsgButton::No}, MsgIcon::Information,
                   MsgButton::No)
        != MsgButton::Yes)
        return false;
    // The file is moved before true is returned, so a caller may save to the path straight away.
    filbrac::shellops::moveToTrashOrRaise(QString::fromStdString(path));
    return true;
}

} // namespace

// Both handlers capture by reference or weak pointer: the store must outlive the row check, while
// the merge notice tolerates an owner already destroyed.
void tellOtherComputersChanges(filbrac::data::Tdm& store, QObject* owner)
{
    QuietMoment::instance().setRowBeingEdited(owner, [&store] {
        for (const auto& [table, fileName] : store.tableFiles()) {
            const auto state = table->State();
            if (state == filbrac::data::DataSetState::dsEdit || state == filbrac::data::DataSetState::dsInsert)
                return true;
        }
        return false;
    });
    for (const auto& [table, fileName] : store.tableFiles()) {
        table->OnMergeNotice = [owner = QPointer<QObject>(owner)](filbrac::data::TClientDataSet&,
                                                                 const std::vector<std::string>& sentences) {
            QString text;
            // Joined now, into a string of its own, because the notice is shown after this call
            // has returned.
            for (const std::string& sentence : sentences)
                text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(sentence);
            if (!owner)
                return;
            // Never inside the write that merged: after it, at a quiet moment.
            QTimer::singleShot(0, owner.data(), [text, owner] {
                QuietMoment::instance().whenQuiet([text] { information(text); }, owner);
            });
        };
    }
}

// Returns only once the rows are saved; a "Non" raises Abort, so the caller cannot take it for a
// finished save. The second save stands outside the try, so a further refusal goes to the caller
// instead of asking again.
void writeTableFile(filbrac::data::TClientDataSet& table, const std::string& path)
{
    try {
        table.SaveToFile(path);
        return;
    } catch (const filbrac::data::ForeignFileError& e) {
        // Answered here: the watch does not ask again about this content.
        offeredContents().insert(QString::fromStdString(e.path()), contentNow(e.path()));
        if (!setAsideOnYes(e.what(), e.path()))
            throw filbrac::data::Abort();
    }
    table.SaveToFile(path);
}

void offerSettingAsideWhenQuiet(filbrac::data::TClientDataSet& table, const std::string& path, const std::string& message,
                                QObject* owner)
{
    const QString key = QString::fromStdString(path);
    const std::uint64_t content = contentNow(path);
    const auto offered = offeredContents().constFind(key);
    if (offered != offeredContents().constEnd() && *offered == content)
        return;
    // Recorded before the wait, so that looks made meanwhile do not queue the question twice. Only
    // the last content is kept for a path: contents A, A, B, A ask at the first, third and fourth
    // look.
    offeredContents().insert(key, content);
    QuietMoment::instance().whenQuiet(
        [&table, path, message, content] {
            // Replaced by then: the watch looks at the new content.
            if (contentNow(path) != content)
                return;
            if (setAsideOnYes(message, path))
                table.SaveToFile(path);
        },
        owner);
}

} // namespace filbrac::ui

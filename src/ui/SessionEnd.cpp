#include "SessionEnd.h"

#include "RecoveryKeeper.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace filbrac::ui {

bool sessionMayEnd(bool interaction, RecoveryKeeper& keeper, const std::function<bool()>& quitQuestion)
{
    if (interaction && !quitQuestion())
        return false;
    // Nothing ends the program here: the session does, later, and may be
    // cancelled by another program meanwhile. What was left unwritten is kept.
    keeper.writeNow(true, !interaction);
    return true;
}

void watchSessionEnd(QGuiApplication& app, RecoveryKeeper& keeper, std::function<bool()> quitQuestion)
{
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &keeper,
                     [&keeper, quitQuestion = std::move(quitQuestion)](QSessionManager& manager) {
                         // Asking for interaction waits for the session manager's turn.
                         const bool interaction = manager.allowsInteraction();
                         const bool mayEnd = sessionMayEnd(interaction, keeper, quitQuestion);
                         if (interaction)
                             manager.release();
                         if (!mayEnd)
                             manager.cancel();
                     });
}

} // namespace filbrac::ui

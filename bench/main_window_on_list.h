#pragma once
// The main window bound to a data store whose list holds `rows` lines (and,
// when asked, a catalogue of as many products of the same names), shown and
// painted once, under French settings.
#include "Collation.h"
#include "FormatSettings.h"
#include "Udm.h"

#include "DBGrid.h"
#include "Uprincipal.h"
#include "list_packet.h"

namespace filbrac::bench {

struct MainWindowOnList {
    explicit MainWindowOnList(int rows, bool catalogue = false)
    {
        using namespace filbrac::data;
        setFormatSettings(FormatSettings::french());
        setCollationLocale("fr_FR");
        filbrac::ui::frmprincipal = new filbrac::ui::Tfrmprincipal;
        filbrac::ui::frmprincipal->FormCreate();
        dm = new Tdm("/nowhere/");
        filbrac::ui::frmprincipal->bindDataStore(*dm);
        dm->tcourses.openFromPacket(listPacket(rows));
        if (catalogue)
            dm->tproduits.openFromPacket(listPacket(rows));
        filbrac::ui::frmprincipal->FormShow();
        filbrac::ui::frmprincipal->show();
        (void)filbrac::ui::frmprincipal->grab();
    }
    ~MainWindowOnList()
    {
        delete filbrac::ui::frmprincipal;
        filbrac::ui::frmprincipal = nullptr;
        delete filbrac::data::dm;
        filbrac::data::dm = nullptr;
    }
    MainWindowOnList(const MainWindowOnList&) = delete;
    MainWindowOnList& operator=(const MainWindowOnList&) = delete;
    filbrac::widgets::TDBGrid* list() const { return filbrac::ui::frmprincipal->DBGrid1; }
};

} // namespace filbrac::bench

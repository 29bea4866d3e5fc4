#pragma once
#include <QWidget>

// The main window.
class Tfrmprincipal : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmprincipal(QWidget* parent = nullptr);

    // Start-up calls these, each inside guarded(), in this order: FormCreate
    // right after construction, bindDataStore once dm exists (before its
    // DataModuleCreate), FormShow just before the window is first shown.
    void FormCreate();
    void bindDataStore();
    void FormShow();
};

extern Tfrmprincipal* frmprincipal;

#pragma once
#include <QWidget>

// The main window.
class Tfrmprincipal : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmprincipal(QWidget* parent = nullptr);
};

extern Tfrmprincipal* frmprincipal;

#pragma once
// The print preview: a window of its own, not modal, on one set of prepared
// pages that it keeps whatever happens to the list afterwards. It turns pages,
// zooms, finds a text, saves the pages to a ".rpf" page file and prints them
// through Qt's print dialog. It is destroyed when closed.
#include <QMainWindow>
#include <QPrinter>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace filbrac::report {

struct PreparedPages;
class PageView;

// The file a page file chosen as `chosen` is written to: ".rpf" appended
// unless the name already ends so, so that a data file is never replaced.
QString pageFilePath(const QString& chosen);

enum class ZoomMode { Percent, PageWidth, WholePage, SeveralPages };

class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PreviewWindow(std::shared_ptr<const PreparedPages> pages);

    // Opens a new preview, centred, maximised for the first of a run and then
    // in the state the last one was closed in; page 1 at 100 %.
    static PreviewWindow* open(std::shared_ptr<const PreparedPages> pages);
    // Forgets how the last preview was closed (tests).
    static void resetRememberedState();

    const std::shared_ptr<const PreparedPages>& pages() const { return m_pages; }
    int pageCount() const;
    int currentPage() const { return m_page; }   // from 1
    ZoomMode zoomMode() const { return m_mode; }
    int zoomPercent() const;                      // the effective zoom, rounded
    PageView* pageView() const { return m_view; }

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void goToPage(int page);   // clamped to the pages there are

    void zoomIn();             // +10 points
    void zoomOut();            // -10 points, never below 10 %
    void setZoomPercent(int percent);
    void setZoomMode(ZoomMode mode);

    // Finds the next text containing `text` (case ignored) after the last
    // match, wrapping round; shows its page and marks it. False when none.
    bool findNext(const QString& text);

    // Asks for a file name and saves the pages there, as a ".rpf" file.
    void save();
    void saveTo(const QString& path);
    // The print dialog, then the chosen pages on the chosen printer.
    void print();
    // Prints on `printer` as set up, as the dialog's OK does.
    void printTo(QPrinter& printer);
    // The printer the print dialog starts from.
    QPrinter& printer() { return m_printer; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createActions();
    void createToolBar();
    void relayout();
    double scaleFor(ZoomMode mode) const;
    void showZoomInBox();
    void updateNavigation();
    void zoomBoxChosen(int index);

    std::shared_ptr<const PreparedPages> m_pages;
    QPrinter m_printer;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    int m_page = 1;
    ZoomMode m_mode = ZoomMode::Percent;
    int m_percent = 100;
    int m_matchPage = 0;      // the last find match: page from 0 and text index
    int m_matchIndex = -1;

    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_zoomIn = nullptr;
    QAction* m_zoomOut = nullptr;
    QAction* m_find = nullptr;
    QAction* m_findNext = nullptr;
    QAction* m_save = nullptr;
    QAction* m_print = nullptr;
    QAction* m_close = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_findText = nullptr;
    QLabel* m_status = nullptr;
    QString m_lastSaveFolder;
};

} // namespace filbrac::report

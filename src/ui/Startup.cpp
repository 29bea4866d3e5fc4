#include "Startup.h"

#include "Collation.h"
#include "Errors.h"
#include "RecoveryCopy.h"
#include "Udm.h"

#include "Application.h"
#include "DataFolderLock.h"
#include "DataFolderWatcher.h"
#include "ErrorBox.h"
#include "FolderCopy.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "RecoveryKeeper.h"
#include "ReportTexts.h"
#include "SessionEnd.h"
#include "ShownChildrenAccessible.h"
#include "TerminationSignals.h"
#include "Uapropos.h"
#include "Uparametres.h"
#include "Uprincipal.h"
#include "Ureport.h"
#include "Urestauration.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <future>
#include <system_error>
#include <vector>

using namespace filbrac::report;
using namespace filbrac::widgets;

namespace filbrac::ui {

namespace {

// One currency unit as the locale writes it, reduced to a shape: "$" for the
// symbol, "1" for the digits, " " for any blank.
QString currencyShape(const QLocale& locale)
{
    QString text = locale.toCurrencyString(1.0, QStringLiteral("$"), 0);
    text.replace(locale.toString(1), QStringLiteral("1"));
    QString shape;
    for (QChar c : text) {
        if (c.isSpace())
            shape += u' ';
        else if (c.category() != QChar::Other_Format)  // bidi marks
            shape += c;
    }
    return shape;
}

int indexOfShape(const QString& shape, const QStringList& shapes, int fallback)
{
    const int i = int(shapes.indexOf(shape));
    return i >= 0 ? i : fallback;
}

// The Tahoma files shipped by Debian's fonts-wine package.
constexpr std::array tahomaFiles{"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

void focusFirstControl(QWidget& window)
{
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&window)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

filbrac::data::FormatSettings formatSettingsFor(const QLocale& locale)
{
    filbrac::data::FormatSettings s;
    const QString point = locale.decimalPoint();
    s.decimalSeparator = point == QStringLiteral(",") ? ',' : '.';
    s.thousandSeparator = locale.groupSeparator().toStdString();
    s.currencySymbol = locale.currencySymbol(QLocale::CurrencySymbol).toStdString();

    const QString one = locale.toCurrencyString(1.0, QStringLiteral("$"));
    const qsizetype at = one.indexOf(point);
    s.currencyDecimals = 0;
    for (qsizetype i = at + 1; at >= 0 && i < one.size() && one[i].isDigit(); ++i)
        ++s.currencyDecimals;

    static const QStringList positive{"$1", "1$", "$ 1", "1 $"};
    const QString pos = currencyShape(locale);
    s.currencyFormat = indexOfShape(pos, positive, pos.startsWith(u'$') ? 0 : 3);
    // Qt writes negative amounts in the accounting style, "(1 €)"; the program
    // shows the usual leading minus in the same order as a positive amount.
    static constexpr int negativeOf[] = {1, 5, 9, 8};  // "-$1", "-1$", "-$ 1", "-1 $"
    s.negCurrencyFormat = negativeOf[s.currencyFormat];
    return s;
}

void applyLocale(const QLocale& locale)
{
    filbrac::data::setFormatSettings(formatSettingsFor(locale));
    filbrac::data::setCollationLocale(locale.name().toStdString());
}

void installQtTranslations(QApplication& app, const QLocale& locale)
{
    if (locale.language() != QLocale::French)
        return;
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

namespace {

std::future<void>& fontConfigurationReading()
{
    // At exit, its end waits for a reading still going.
    static std::future<void> reading;
    return reading;
}

} // namespace

void startReadingFontConfiguration()
{
    std::future<void>& reading = fontConfigurationReading();
    if (reading.valid())
        return;
    // The library is safe to use from several threads (fontconfig 2.11 on):
    // should anything else read the configuration meanwhile, one reading is
    // kept and the other dropped. Without a thread, Qt reads it when first asked.
    try {
        reading = std::async(std::launch::async, [] { FcInit(); });
    } catch (const std::system_error&) {
    }
}

void setupFonts(QApplication& app)
{
    // Qt's font database reads the configuration through the same library,
    // which keeps what it read once for the whole process.
    if (std::future<void>& reading = fontConfigurationReading(); reading.valid())
        reading.get();
    bool haveTahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"));
    if (!haveTahoma) {
        for (const char* file : tahomaFiles)
            if (QFile::exists(QString::fromUtf8(file)) && QFontDatabase::addApplicationFont(QString::fromUtf8(file)) >= 0)
                haveTahoma = true;
    }
    if (!haveTahoma)
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitutions(QStringLiteral("Elephant"), {QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif")});

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    app.setFont(font);
}

// Undoes the creation steps in reverse, also when a later step failed. The
// windows built at first use are forgotten first, so that none is built
// while the others go.
struct ApplicationObjects::Destroyers {
    StartupObserver observer;
    RecoveryKeeper* keeper = nullptr;
    TerminationSignals* signalWatch = nullptr;
    std::vector<std::function<void()>> steps;
    ~Destroyers()
    {
        forgetCreators();
        while (!steps.empty()) {
            steps.back()();
            steps.pop_back();
        }
    }
    static void forgetCreators()
    {
        frmsauvegarde.setCreator({});
        frmsaisiecategories.setCreator({});
        frmsaisieproduits.setCreator({});
        frmrestauration.setCreator({});
        frmreport.setCreator({});
        frmapropos.setCreator({});
    }
};

namespace {

void tell(const StartupObserver& observer, const char* reference)
{
    if (observer)
        observer(reference);
}

// Arranges for one window to be built at its first use: created hidden,
// its program-wide reference set, the observer told, its `bind` step run
// (an error there goes to the error box) and its end arranged. A window
// whose constructor fails leaves the reference empty, for the next use to try again.
template <class Window>
void createOnFirstUse(filbrac::widgets::CreatedOnFirstUse<Window>& reference, const char* name, QWidget* parent,
                      std::vector<std::function<void()>>& destroyers, const StartupObserver& observer,
                      void (*bind)(Window&) = nullptr)
{
    reference.setCreator([&reference, name, parent, &destroyers, &observer, bind] {
        reference = new Window(parent);
        reference.existing()->hide();
        destroyers.push_back([&reference] {
            delete reference.existing();
            reference = nullptr;
        });
        tell(observer, name);
        if (bind)
            guarded([&reference, bind] { bind(*reference.existing()); });
    });
}

} // namespace

ApplicationObjects::ApplicationObjects(const std::string& programFolder, const StartupObserver& observer,
                                       const std::string& recoveryFolder)
    : m_destroyers(std::make_unique<Destroyers>())
{
    auto& destroyers = m_destroyers->steps;
    const StartupObserver& told = m_destroyers->observer = observer;

    installShownChildrenOnly();   // before any window, so that each gets it
    frmprincipal = new Tfrmprincipal;
    destroyers.push_back([] {
        delete frmprincipal;
        frmprincipal = nullptr;
    });
    tell(told, "frmprincipal");
    guarded([] { frmprincipal->FormCreate(); });

    filbrac::data::dm = new filbrac::data::Tdm(programFolder);
    destroyers.push_back([] {
        delete filbrac::data::dm;
        filbrac::data::dm = nullptr;
    });
    tell(told, "dm");
    guarded([] { frmprincipal->bindDataStore(*filbrac::data::dm); });
    guarded([] { filbrac::data::dm->DataModuleCreate(showError); });
    if (!recoveryFolder.empty()) {
        RecoveryKeeper*& keeper = m_destroyers->keeper;
        keeper = new RecoveryKeeper(*filbrac::data::dm, recoveryFolder);
        destroyers.push_back([&keeper] {
            delete keeper;
            keeper = nullptr;
        });
        // From here on, also during the start-up question. Nobody may be at
        // the keyboard: no question, and nothing else runs after the copies,
        // not even a window's handler that a modal box was holding.
        TerminationSignals*& signalWatch = m_destroyers->signalWatch;
        guarded([&signalWatch, keeper] {
            signalWatch = new TerminationSignals([keeper](int) {
                keeper->writeNow(true, true);
                // A backup or a restore under way leaves no temporary file.
                filbrac::shellops::removeUnfinishedCopies();
                std::fflush(nullptr);
                ::_exit(0);
            });
        });
        destroyers.push_back([&signalWatch] {
            delete signalWatch;
            signalWatch = nullptr;
        });
        guarded([keeper] { keeper->offerRecoveredCopies(); });
    }

    // Another computer's writes to a shared data folder reach the tables at once.
    auto* watcher = new DataFolderWatcher(*filbrac::data::dm, m_destroyers->keeper ? &m_destroyers->keeper->journal() : nullptr);
    destroyers.push_back([watcher] { delete watcher; });
    QObject::connect(watcher, &DataFolderWatcher::tablesUpdated, frmprincipal,
                     guardedHandler(frmprincipal, &Tfrmprincipal::listChangedElsewhere));

    // The other windows wait for their first showing; the dialogs belong to
    // the main window, the report host is a window of its own.
    createOnFirstUse(frmsauvegarde, "frmsauvegarde", frmprincipal, destroyers, told,
                     +[](Tfrmsauvegarde& w) { w.bindDataStore(*filbrac::data::dm); });
    createOnFirstUse(frmsaisiecategories, "frmsaisiecategories", frmprincipal, destroyers, told,
                     +[](Tfrmsaisiecategories& w) { w.bindDataStore(*filbrac::data::dm); });
    createOnFirstUse(frmsaisieproduits, "frmsaisieproduits", frmprincipal, destroyers, told,
                     +[](Tfrmsaisieproduits& w) { w.bindDataStore(*filbrac::data::dm); });
    createOnFirstUse(frmrestauration, "frmrestauration", frmprincipal, destroyers, told,
                     +[](Tfrmrestauration& w) { w.bindDataStore(*filbrac::data::dm); });
    createOnFirstUse(frmreport, "frmreport", nullptr, destroyers, told, +[](Tfrmreport& w) { w.bindDataStore(*filbrac::data::dm); });
    createOnFirstUse(frmapropos, "frmapropos", frmprincipal, destroyers, told);
}

ApplicationObjects::~ApplicationObjects() = default;

RecoveryKeeper* ApplicationObjects::recoveryKeeper() const
{
    return m_destroyers->keeper;
}

void ApplicationObjects::showMainWindow()
{
    guarded([] { frmprincipal->FormShow(); });
    centreOnScreen(frmprincipal);
    frmprincipal->show();
    frmprincipal->activateWindow();
    focusFirstControl(*frmprincipal);
}

int runFilbrac(QApplication& app, const StartupOptions& options)
{
    try {
        applyLocale(options.locale);
        installQtTranslations(app, options.locale);
        filbrac::report::setReportLanguage(options.locale);
        setupFonts(app);
        ApplicationObjects objects(options.programFolder, options.observer, options.recoveryFolder);
        RecoveryKeeper* keeper = objects.recoveryKeeper();
        if (keeper) {
            watchSessionEnd(app, *keeper, [] {
                bool canClose = false;
                guarded([&canClose] {
                    bool answer = true;
                    frmprincipal->FormCloseQuery(answer);
                    canClose = answer;
                });
                return canClose;
            });
        }
        objects.showMainWindow();
        app.exec();
        // Closed through its window, after the quit question: what is still
        // unwritten was declined there.
        if (keeper && frmprincipal && !frmprincipal->isVisible())
            keeper->discardDeclined();
        return 0;
    } catch (...) {
        showFatalError(std::current_exception());
        return 1;
    }
}

int runFilbrac(FilbracApplication& app)
{
    StartupOptions options;
    options.programFolder = programFolderForData(QCoreApplication::applicationDirPath());
    options.recoveryFolder = filbrac::data::recoveryFolder();
    // A second copy on the same data folder shows the first one and ends.
    DataFolderLock lock(QString::fromStdString(options.programFolder) + QStringLiteral("Data"));
    if (lock.state() == DataFolderLock::State::HeldElsewhere)
        return 0;
    if (lock.state() == DataFolderLock::State::Busy) {
        showError(std::make_exception_ptr(filbrac::data::Error(lock.message().toStdString())));
        return 1;
    }
    // Warned, not refused: the program works, only unguarded against a second writer.
    if (lock.state() == DataFolderLock::State::Unavailable)
        information(lock.message());
    lock.onShowRequested([] { bringToFront(frmprincipal); });
    return runFilbrac(app, options);
}

} // namespace filbrac::ui

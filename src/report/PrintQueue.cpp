#include "PrintQueue.h"

#include "Errors.h"

#include "ReportTexts.h"

#include <QStringList>

#include <cups/cups.h>  // types and constants only: the functions are looked up at the first print
#include <dlfcn.h>

#include <iterator>  // std::size
#include <memory>

namespace filbrac::report {

namespace {

// libcups pulls in a dozen libraries (TLS, Kerberos, Avahi) that a start
// without printing does not need, so it is opened at the first print. Qt's
// print plugin opens the same library, so the last error read here is the one
// its job left.
#define FILBRAC_CUPS_FUNCTIONS(X)                                                                               \
    X(cupsDoRequest) X(cupsLastError) X(cupsLastErrorString) X(httpAssembleURIf) X(ippAddString) X(ippAddStrings) \
    X(ippDelete) X(ippErrorString) X(ippFindAttribute) X(ippGetBoolean) X(ippGetCount) X(ippGetString)         \
    X(ippNewRequest)

struct CupsLibrary {
#define FILBRAC_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    FILBRAC_CUPS_FUNCTIONS(FILBRAC_CUPS_POINTER)
#undef FILBRAC_CUPS_POINTER
    QString missing;   // why the library could not be used, or empty
};

CupsLibrary openCups()
{
    CupsLibrary cups;
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_GLOBAL);   // kept to the end of the process
    if (!library) {
        cups.missing = QString::fromLocal8Bit(dlerror());
        return cups;
    }
#define FILBRAC_CUPS_LOOKUP(name)                                                      \
    cups.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));            \
    if (!cups.name && cups.missing.isEmpty())                                          \
        cups.missing = QStringLiteral(#name);
    FILBRAC_CUPS_FUNCTIONS(FILBRAC_CUPS_LOOKUP)
#undef FILBRAC_CUPS_LOOKUP
    return cups;
}

const CupsLibrary& cups()
{
    static const CupsLibrary library = openCups();
    return library;
}

struct IppDeleter {
    void operator()(ipp_t* ipp) const { cups().ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

QString lastCupsReason()
{
    const char* reason = cups().cupsLastErrorString();
    return reason && *reason ? QString::fromUtf8(reason)
                             : QString::fromUtf8(cups().ippErrorString(cups().cupsLastError()));
}

[[noreturn]] void refuse(const QString& format, const QString& printerName, const QString& reason)
{
    throw filbrac::data::Error(format.arg(printerName, reason).toStdString());
}

} // namespace

void checkQueueTakesJobs(const QString& printerName)
{
    const ReportTexts& texts = reportTexts();
    const CupsLibrary& api = cups();
    if (!api.missing.isEmpty())
        refuse(texts.printerUnreachable, printerName, api.missing);
    const QByteArray queue = printerName.section(u'/', 0, 0).toUtf8();
    char uri[HTTP_MAX_URI];
    api.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         queue.constData());

    ipp_t* request = api.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    api.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state-message", "printer-state-reasons"};
    api.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                      wanted);
    const IppMessage response(api.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));   // takes the request
    if (!response || failed(api.cupsLastError()))
        refuse(api.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? texts.printerGone : texts.printerUnreachable,
               printerName, lastCupsReason());

    ipp_attribute_t* accepting = api.ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (!accepting || api.ippGetBoolean(accepting, 0))
        return;
    QString reason;
    if (ipp_attribute_t* message = api.ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT))
        reason = QString::fromUtf8(api.ippGetString(message, 0, nullptr)).trimmed();
    if (ipp_attribute_t* reasons = api.ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD);
        reasons && reason.isEmpty()) {
        QStringList keywords;
        for (int i = 0; i < api.ippGetCount(reasons); ++i)
            if (const QString keyword = QString::fromUtf8(api.ippGetString(reasons, i, nullptr)); keyword != u"none")
                keywords << keyword;
        reason = keywords.join(QStringLiteral(", "));
    }
    refuse(texts.printerRejects, printerName, reason.isEmpty() ? texts.noReasonGiven : reason);
}

void checkJobHandedOver(const QString& printerName)
{
    // Only a CUPS queue gets here, after Qt's plugin opened the library.
    const CupsLibrary& api = cups();
    if (api.missing.isEmpty() && failed(api.cupsLastError()))
        refuse(reportTexts().jobRefused, printerName, lastCupsReason());
}

} // namespace filbrac::report

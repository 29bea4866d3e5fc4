#include "Errors.h"

#include "PrintQueue.h"

#include "ReportTexts.h"

#include <QStringList>

#include <cups/cups.h>

#include <iterator>  // std::size
#include <memory>

namespace filbrac::report {

namespace {

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

QString lastCupsReason()
{
    const char* reason = cupsLastErrorString();
    return reason && *reason ? QString::fromUtf8(reason) : QString::fromUtf8(ippErrorString(cupsLastError()));
}

[[noreturn]] void refuse(const QString& format, const QString& printerName, const QString& reason)
{
    throw filbrac::Error(format.arg(printerName, reason).toStdString());
}

} // namespace

void checkQueueTakesJobs(const QString& printerName)
{
    const ReportTexts& texts = reportTexts();
    const QByteArray queue = printerName.section(u'/', 0, 0).toUtf8();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.constData());

    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state-message", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                  wanted);
    const IppMessage response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));   // takes the request
    if (!response || failed(cupsLastError()))
        refuse(cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? texts.printerGone : texts.printerUnreachable,
               printerName, lastCupsReason());

    ipp_attribute_t* accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (!accepting || ippGetBoolean(accepting, 0))
        return;
    QString reason;
    if (ipp_attribute_t* message = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT))
        reason = QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed();
    if (ipp_attribute_t* reasons = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD);
        reasons && reason.isEmpty()) {
        QStringList keywords;
        for (int i = 0; i < ippGetCount(reasons); ++i)
            if (const QString keyword = QString::fromUtf8(ippGetString(reasons, i, nullptr)); keyword != u"none")
                keywords << keyword;
        reason = keywords.join(QStringLiteral(", "));
    }
    refuse(texts.printerRejects, printerName, reason.isEmpty() ? texts.noReasonGiven : reason);
}

void checkJobHandedOver(const QString& printerName)
{
    if (failed(cupsLastError()))
        refuse(reportTexts().jobRefused, printerName, lastCupsReason());
}

} // namespace filbrac::report

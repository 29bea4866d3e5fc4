#pragma once
// What CUPS says of a print queue. Qt hands a job to CUPS without telling
// whether CUPS took it: a queue removed, or set to refuse jobs, while the print
// dialog was open would swallow the pages with no word. These checks turn such
// a refusal into an Error naming the printer and CUPS's reason.
#include <QString>

namespace filbrac::report {

// Raises an Error when the queue `printerName` (a "queue/instance" name is
// read as its queue) is gone, cannot be reached or refuses jobs.
void checkQueueTakesJobs(const QString& printerName);

// Called right after Qt has handed a job to CUPS, with nothing else asked of
// CUPS in between: raises an Error when CUPS refused it.
void checkJobHandedOver(const QString& printerName);

} // namespace filbrac::report

#pragma once
// The report's page file (".rpf"): prepared pages saved as UTF-8 text, one
// record a line, fields separated by one tab. The program writes it and never
// reads it back; the layout is kept simple so other tools can:
//
//   FILBRAC-RPF  1                        signature and format version
//   title        <job title>
//   paper        210  297  portrait       millimetres; portrait or landscape
//   design       794  1123  96            page size in design pixels, pixels per inch
//   font         Arial  13                family and pixel height of every text
//   pages        <count>
//   page         <n>                      begins page n (from 1)
//   text         <left>  <top>  <text>    a text whose box's top-left corner is at
//                                         (left, top) design pixels from the page's corner
//   end
//
// In titles and texts a backslash, tab, line feed and carriage return are
// written \\, \t, \n and \r.
#include <QByteArray>
#include <QString>

namespace filbrac::report {

struct PreparedPages;

QByteArray pageFileBytes(const PreparedPages& pages);
// Writes the file whole or not at all; raises a FileError naming the file on failure.
void savePageFile(const PreparedPages& pages, const QString& path);

} // namespace filbrac::report

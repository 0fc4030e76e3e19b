// The run-time error report once more in one line of plain words, for
// standard error, where it stays once the terminal is given back:
// "PIVARA: /home/anna/QUARX/EVENTS.DAT: no whole record in the file
// (run-time error 100 at 0001:315D)".
#pragma once
#include <string>

namespace errreport {

// How the line calls the program's files, with the article: "is a
// directory, not an event file". "a file" unless the program says more.
extern std::string PlainFileKind;
// The record size of the program's files, 0 when it has none: a read past
// the end of a file that holds whole records means it was shortened.
extern int PlainRecordSize;

// What the error number means, in English: "no whole record in the file".
// For a file (its DOS name) refused with DOS error 5 the words say why,
// from what stands under its host name (a directory, a pipe, a file that
// may not be written); one not found because no DOS name holds it, so.
std::string PlainWords(int number, const std::string& dosFile = {});

// The words and the number, for a line of the program's own: "no such
// file (DOS error 2)", "could not be written (is the disk full?)
// (run-time error 101)".
std::string PlainWordsAndNumber(int number, const std::string& dosFile = {});

// The whole line for the error the program ends with (ErrorNumber,
// ErrorAddress, ErrorFile): the program's name, the host's name of the file
// when one was involved, the words, and the number -- "(DOS error 5)" for
// DOS's own numbers, else "(run-time error N at SSSS:OOOO)".
std::string PlainReportLine();

}  // namespace errreport

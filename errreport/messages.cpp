/*
 * Maps run-time error numbers to German texts and class names. One constant table in ascending
 * order of number serves both directions, index to number and number to index, and also fills the
 * default message table, so position i means the same error in both. Lookup takes the position and
 * the class from the constants, but the words from the tables handed in, which a caller may have
 * altered.
 */
#include "errreport/messages.h"

namespace errreport {

using namespace rt::literals;

namespace {

struct Entry {
  int16_t number;
  std::string_view text;
};

// DOS function results 1..18, I/O errors 100..106, critical errors
// 150..162, fatal errors 200..216.
constexpr Entry Entries[MessageCount] = {
    {0, "Dies ist nur ein Test"},
    {1, "DOS-Funktion unbekannt"},
    {2, "Datei nicht gefunden"},
    {3, "Pfad nicht gefunden"},
    {4, "Keine zusätzliche Datei kann mehr geöffnet werden"_cp437},
    {5, "Kein Dateizugriff möglich"_cp437},
    {6, "Ungültige Dateihandhabung"_cp437},
    {12, "Ungültiger Zugriffscode (nach RESET oder APPEND)"_cp437},
    {15, "Ungültige Laufwerksnummer"_cp437},
    {16, "Aktuelles Verzeichnis kann nicht entfernt werden"},
    {17, "Umbenennen nicht im aktuellen Laufwerk angefordert"},
    {18, "Keine weiteren Dateien gefunden"},
    {100, "Lesefehler"},
    {101, "Schreibfehler"},
    {102, "Keine Datei zugeordnet"},
    {103, "Datei nicht geöffnet"_cp437},
    {104, "Datei nicht geöffnet zum Lesen"_cp437},
    {105, "Datei nicht geöffnet zum Schreiben"_cp437},
    {106, "Ungültiges numerisches Format"_cp437},
    {150, "Schreibschutz gefunden"},
    {151, "Unbekanntes Gerät"_cp437},
    {152, "Laufwerk nicht bereit"},
    {153, "Unbekannter DOS-Befehl"},
    {154, "CRC-Datenfehler"},
    {155, "Ungültiger Disk-Parameterblock"_cp437},
    {156, "Seek-Fehler"},
    {157, "Unbekanntes Sektorformat"},
    {158, "Sektor nicht gefunden"},
    {159, "Kein Papier im Drucker"},
    {160, "Schreibfehler"},
    {161, "Lesefehler"},
    {162, "Hardwarefehler"},
    {200, "Division durch Null"},
    {201, "Bereichsfehler"},
    {202, "Stacküberlauf"_cp437},
    {203, "Heap-Überlauf"_cp437},
    {204, "Ungültige Zeigeroperation"_cp437},
    {205, "Fließkomma-Überlauf"_cp437},
    {206, "Fließkomma-Unterlauf"_cp437},
    {207, "Fließkommafehler"_cp437},
    {208, "Overlay-Manager nicht installiert"},
    {209, "Lesefehler bei Overlay-Datei"},
    {210, "Objekt nicht initialisiert"},
    {211, "Abstrakte Methode aufgerufen"},
    {212, "Fehler bei der Registrierung eines Streams"},
    {213, "Kollektion-Index nicht im zulässigen Bereich"_cp437},
    {214, "Kollektion-Überlauf"_cp437},
    {215, "Integer-Überlauf"_cp437},
    {216, "Unerlaubter Speicherzugriff"},
};

// Indexed by the value of ErrorClass, so the order has to follow the enum: Dos is 1 and gives
// "DOS-Error".
constexpr std::string_view ClassNames[ClassCount] = {"Test-Error", "DOS-Error", "Dateifehler", "Kritischer Fehler",
                                                     "Fatal-Error"};

}  // namespace

ClassNameTable DefaultClassNames() {
  ClassNameTable names;
  for (int i = 0; i < ClassCount; ++i) names[size_t(i)] = ClassNames[i];
  return names;
}

MessageTableType DefaultMessageTable() {
  MessageTableType table;
  for (int i = 0; i < MessageCount; ++i) table[size_t(i)] = Entries[i].text;
  return table;
}

int MessageNumber(int index) { return index >= 0 && index < MessageCount ? Entries[index].number : -1; }

// Position and number part company after 6, because the numbers have gaps: 12 sits at position 7
// and 100 at position 12.
int MessageIndex(int number) {
  for (int i = 0; i < MessageCount; ++i)
    if (Entries[i].number == number) return i;
  return -1;
}

ErrorClass ClassOf(int number) {
  // Numbers without entry must leave first, since the bounds below test only the upper end: 7
  // would otherwise count as a DOS error and 99 as an I/O error.
  if (MessageIndex(number) < 0) return ErrorClass::Fatal;
  if (number == 0) return ErrorClass::Test;
  if (number <= 18) return ErrorClass::Dos;
  if (number <= 106) return ErrorClass::InputOutput;
  if (number <= 162) return ErrorClass::Critical;
  return ErrorClass::Fatal;
}

// With the default tables 300 gives "Fatal-Error" and "Unbekannter Fehler", while 2 gives
// "DOS-Error" and "Datei nicht gefunden".
ErrorDescription Lookup(const ClassNameTable& classNames, const MessageTableType& messages, int number) {
  int index = MessageIndex(number);
  const auto& className = classNames[size_t(ClassOf(number))];
  // Has to come before the table access: -1 turned into size_t would index far outside the array.
  if (index < 0) return {className.str(), std::string(UnknownErrorText)};
  return {className.str(), messages[size_t(index)].str()};
}

}  // namespace errreport

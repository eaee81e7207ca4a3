// Numbers of the configuration modules that the user list files in its indexes (locations'
// emergency numbers and ANIs, the page server's extension in the special dial plan), as plain
// values. Kept apart from the central lists' headers: the module mirrors and the program's record
// ids are not read by one translation unit.
#pragma once

#include <QString>

#include <vector>

struct TFiledNumber {
  QString number;
  const void* object;
};

// The emergency numbers of every location (object: the emergency number).
std::vector<TFiledNumber> LocationEmergencyNumbers();
// The ANI of every location, trimmed, empty ones skipped (object: the location).
std::vector<TFiledNumber> LocationANIs();
// The page server's extension from the first special dial-plan entry routed to it (object: the
// special dial plan); false when there is none.
bool SpecialDialPlanPageServer(QString& extension, const void*& object);

// The texts of input errors as sorted lists, for comparing what a check filed.
#pragma once

#include <QStringList>

#include "common/ErrorProneObject.h"

// The errors filed on this very object (not those of its children).
inline QStringList OwnErrors(const TErrorProneObject& o) {
  qtvcl::StringList s;
  o.GetErrorsIf(s, [&](const TUserInputError* e) { return e->Owner() == &o; });
  QStringList texts = s.Texts();
  texts.sort();
  return texts;
}

// Every error the object shows, its children's included.
inline QStringList AllErrors(const TErrorProneObject& o) {
  qtvcl::StringList s;
  o.GetErrors(s);
  QStringList texts = s.Texts();
  texts.sort();
  return texts;
}

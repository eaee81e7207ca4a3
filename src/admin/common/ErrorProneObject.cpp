/*
 * Collects validation errors in a tree of objects, where an error belongs to the object it was
 * first filed on and is merely referenced by the lists of its ancestors. AddError files upwards
 * through the parents; RemoveError unfiles along the same path and frees the error when called on
 * its owner. Lists are sorted by level and then text, which the level queries and the errors-first
 * output rely on.
 */
#include "ErrorProneObject.h"

#include "qtvcl/TextRules.h"

#include <typeinfo>
#include <vector>

using qtvcl::TextRules;

TErrorLevel Max(TErrorLevel level1, TErrorLevel level2) { return level1 > level2 ? level1 : level2; }

TUserInputError::TUserInputError(TErrorLevel level) : FLevel(level) {}

TUserInputError::~TUserInputError() {
  if (TErrorProneObject* owner = FOwner) {
    // Clearing the owner first keeps RemoveError from reaching SafeFree, which would delete this
    // object a second time.
    FOwner = nullptr;
    owner->RemoveError(this);
  }
}

int TUserInputError::CompareError(const TUserInputError& other) const {
  return TextRules::AnsiCompareStr(Text(), other.Text());
}

bool TUserInputError::Equals(const TUserInputError& other) const {
  return typeid(*this) == typeid(other) && FLevel == other.FLevel && SameMessage(other);
}

int TUserInputError::Compare(const TUserInputError& other) const {
  // Level outranks text: a warning against an error gives 1 - 2 = -1, so the warning sorts first
  // whatever the texts say.
  if (FLevel != other.FLevel) return int(FLevel) - int(other.FLevel);
  return CompareError(other);
}

void TUserInputError::SafeFree() {
  // With no owner the destructor skips the unfiling, so the error must already be out of all
  // lists. It must also come from new.
  FOwner = nullptr;
  delete this;
}

TSimpleUserInputError::TSimpleUserInputError(TErrorLevel level, const QString& text)
    : TUserInputError(level), FText(text) {}

TSimpleUserInputError* TSimpleUserInputError::CreateFmt(TErrorLevel level, const QString& format, const QVariantList& args) {
  return new TSimpleUserInputError(level, TextRules::Format(format, args));
}

bool TSimpleUserInputError::SameMessage(const TUserInputError& other) const {
  return TextRules::AnsiSameStr(FText, other.Text());
}

bool TUserInputErrorList::AddError(TUserInputError* error) {
  auto [it, inserted] = fTree.insert(error);
  // Set iterators stay valid until their own element is erased, so they can be stored for removal
  // by identity.
  if (inserted) fNodes.emplace(error, it);
  return inserted;
}

void TUserInputErrorList::RemoveError(TUserInputError* error) {
  auto node = fNodes.find(error);
  if (node == fNodes.end()) return;
  fTree.erase(node->second);
  fNodes.erase(node);
}

TUserInputError* TUserInputErrorList::Find(const TUserInputError* probe) const {
  auto it = fTree.find(const_cast<TUserInputError*>(probe));
  return it == fTree.end() ? nullptr : *it;
}

TErrorLevel TUserInputErrorList::MaxLevel() const { return fTree.empty() ? elNone : (*fTree.rbegin())->Level(); }

TErrorLevel TUserInputErrorList::MaxLevel(const TErrorProneObject* owner) const {
  for (auto it = fTree.rbegin(); it != fTree.rend(); ++it)
    if ((*it)->Owner() == owner) return (*it)->Level();
  return elNone;
}

TUserInputError* TUserInputErrorList::Iterate(const std::function<bool(TUserInputError*)>& action, bool backwards) const {
  if (backwards) {
    for (auto it = fTree.rbegin(); it != fTree.rend(); ++it)
      if (!action(*it)) return *it;
  } else {
    for (TUserInputError* e : fTree)
      if (!action(e)) return e;
  }
  return nullptr;
}

TErrorProneObject::TErrorProneObject(TErrorProneObject* parent) : FParent(parent) {}

TErrorProneObject::~TErrorProneObject() {
  // Must run while the list still exists; it also takes this object's errors out of the ancestors'
  // lists, which would otherwise keep dangling pointers.
  ClearErrors();
  delete FErrorList;
}

void TErrorProneObject::CheckErrors(TErrorProneObject*) { ClearOwnErrors(); }

void TErrorProneObject::AddError(TUserInputError* error) {
  if (!error) return;
  if (!FErrorList) FErrorList = new TUserInputErrorList;
  // An error arriving from a child already has an owner, so a duplicate is left alive there and
  // goes no further up.
  if (FErrorList->Find(error)) {
    if (!error->FOwner) delete error;  // an unowned duplicate is discarded
    return;
  }
  FErrorList->AddError(error);
  // Set before the parent is called; otherwise an ancestor would claim the error, or delete it as
  // an unowned duplicate.
  if (!error->FOwner) error->FOwner = this;
  if (FParent) FParent->AddError(error);
}

void TErrorProneObject::RemoveError(TUserInputError* error) {
  if (!error) return;
  if (FErrorList) FErrorList->RemoveError(error);
  if (FParent) FParent->RemoveError(error);
  // Comes last because this list and the ancestors' lists hold raw pointers. An error owned by a
  // descendant only vanishes from here upwards and stays alive.
  if (error->FOwner == this) error->SafeFree();
}

void TErrorProneObject::ClearOwnErrors() {
  if (!FErrorList) return;
  // Collected first, since RemoveError erases from the very set being walked.
  std::vector<TUserInputError*> own;
  FErrorList->Iterate(
      [&](TUserInputError* e) {
        if (e->Owner() == this) own.push_back(e);
        return true;
      },
      true);
  for (TUserInputError* e : own) RemoveError(e);
}

void TErrorProneObject::ClearErrors() {
  if (!FErrorList) return;
  std::vector<TUserInputError*> all;
  FErrorList->Iterate([&](TUserInputError* e) {
    all.push_back(e);
    return true;
  });
  FErrorList->Clear();
  for (TUserInputError* e : all) {
    if (FParent) FParent->RemoveError(e);
    // Errors of descendants leave this list and the ancestors' lists but stay alive with their
    // owners.
    if (e->Owner() == this) e->SafeFree();
  }
}

TErrorLevel TErrorProneObject::MaxErrorLevel() const { return FErrorList ? FErrorList->MaxLevel() : elNone; }

TErrorLevel TErrorProneObject::MaxOwnErrorLevel() const { return FErrorList ? FErrorList->MaxLevel(this) : elNone; }

bool TErrorProneObject::GetErrorsIf(qtvcl::StringList& strings,
                                    const std::function<bool(const TUserInputError*)>& filter) const {
  if (FErrorList) {
    FErrorList->Iterate(
        [&](TUserInputError* e) {
          if (filter(e)) strings.AddObject(e->Text(), e);
          return true;
        },
        true);
  }
  return strings.Count() > 0;
}

TCommonGlyphKind ErrorLevelGlyph(TErrorLevel level) {
  switch (level) {
    case elWarning:
      return cgkWarning;
    case elError:
      return cgkError;
    case elNone:
      break;
  }
  return cgkNoGlyph;
}

void TUserInputError::DrawErrorStringAndGlyph(QPainter& canvas, const QRect& rect) const {
  DrawStringAndGlyph(ErrorLevelGlyph(FLevel), canvas, rect, Text());
}

void TErrorProneObject::DrawErrorGlyph(QPainter& canvas, const QRect& rect, Qt::Alignment alignment) const {
  const TErrorLevel level = MaxErrorLevel();
  if (level > elNone) DrawCommonGlyph(ErrorLevelGlyph(level), canvas, rect, alignment);
}

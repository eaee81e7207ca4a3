// Validation model: objects collect input errors instead of throwing; every error filed on an
// object also shows at each of its ancestors.
#pragma once

#include "AdminGlyphs.h"
#include "AdminKitExport.h"
#include "qtvcl/StringList.h"

#include <QRect>
#include <QString>
#include <QVariantList>

#include <functional>
#include <set>
#include <unordered_map>

enum TErrorLevel { elNone = 0, elWarning = 1, elError = 2 };

VELM_ADMINKIT_EXPORT TErrorLevel Max(TErrorLevel level1, TErrorLevel level2);
// The common glyph of a level: none, warning or error.
VELM_ADMINKIT_EXPORT TCommonGlyphKind ErrorLevelGlyph(TErrorLevel level);

class TErrorProneObject;

class VELM_ADMINKIT_EXPORT TUserInputError {
public:
  explicit TUserInputError(TErrorLevel level);
  // A filed error unfiles itself from its owner and the owner's ancestors first.
  virtual ~TUserInputError();
  TUserInputError(const TUserInputError&) = delete;
  TUserInputError& operator=(const TUserInputError&) = delete;

  TErrorProneObject* Owner() const { return FOwner; }
  TErrorLevel Level() const { return FLevel; }
  QString Text() const { return GetText(); }

  virtual QString GetText() const = 0;
  virtual bool SameMessage(const TUserInputError& other) const = 0;
  // Locale-aware, case-sensitive comparison of the texts.
  virtual int CompareError(const TUserInputError& other) const;

  // Same class, same level and SameMessage.
  bool Equals(const TUserInputError& other) const;
  // Level difference, else CompareError.
  int Compare(const TUserInputError& other) const;
  // Destroys the error without calling back into its owner.
  void SafeFree();
  // The level's glyph followed by Text.
  void DrawErrorStringAndGlyph(QPainter& canvas, const QRect& rect) const;

private:
  friend class TErrorProneObject;
  TErrorProneObject* FOwner = nullptr;
  TErrorLevel FLevel;
};

class VELM_ADMINKIT_EXPORT TSimpleUserInputError : public TUserInputError {
public:
  TSimpleUserInputError(TErrorLevel level, const QString& text);
  // Text formatted like Format (%s, %d, ...).
  static TSimpleUserInputError* CreateFmt(TErrorLevel level, const QString& format, const QVariantList& args);
  QString GetText() const override { return FText; }
  bool SameMessage(const TUserInputError& other) const override;

private:
  QString FText;
};

// Ordered set of errors (by level, then CompareError); does not own its elements.
class VELM_ADMINKIT_EXPORT TUserInputErrorList {
public:
  // Returns false (and changes nothing) when an equal error is present.
  bool AddError(TUserInputError* error);
  // Removes this very error (an equal error of another object stays).
  void RemoveError(TUserInputError* error);
  TUserInputError* Find(const TUserInputError* probe) const;
  TErrorLevel MaxLevel() const;
  TErrorLevel MaxLevel(const TErrorProneObject* owner) const;
  // In-order walk; action returns false to stop. Returns the error where the walk stopped.
  TUserInputError* Iterate(const std::function<bool(TUserInputError*)>& action, bool backwards = false) const;
  int Count() const { return int(fTree.size()); }
  void Clear() {
    fTree.clear();
    fNodes.clear();
  }

private:
  struct Less {
    bool operator()(const TUserInputError* a, const TUserInputError* b) const { return a->Compare(*b) < 0; }
  };
  using Tree = std::set<TUserInputError*, Less>;
  Tree fTree;
  // Removal goes by identity, without comparing: an error being destroyed can no longer
  // give its text.
  std::unordered_map<const TUserInputError*, Tree::iterator> fNodes;
};

class VELM_ADMINKIT_EXPORT TErrorProneObject {
public:
  explicit TErrorProneObject(TErrorProneObject* parent = nullptr);
  virtual ~TErrorProneObject();
  TErrorProneObject(const TErrorProneObject&) = delete;
  TErrorProneObject& operator=(const TErrorProneObject&) = delete;

  TErrorProneObject* Parent() const { return FParent; }

  // Re-validation hook; childChanged is the child whose change caused the call, or null.
  virtual void CheckErrors(TErrorProneObject* childChanged);

  // Files a fresh error (ownership passes here; a duplicate nobody owns is destroyed).
  void AddError(TUserInputError* error);
  void RemoveError(TUserInputError* error);
  void ClearErrors();
  void ClearOwnErrors();

  TErrorLevel MaxErrorLevel() const;
  bool HasErrors() const { return MaxErrorLevel() != elNone; }
  TErrorLevel MaxOwnErrorLevel() const;
  // The glyph of MaxErrorLevel aligned in rect; nothing when there is no error.
  void DrawErrorGlyph(QPainter& canvas, const QRect& rect, Qt::Alignment alignment) const;
  // Appends the texts (errors first) of errors of class E, each with the error attached.
  // Returns whether strings holds any line afterwards.
  template <class E = TUserInputError>
  bool GetErrors(qtvcl::StringList& strings) const {
    return GetErrorsIf(strings, [](const TUserInputError* e) { return dynamic_cast<const E*>(e) != nullptr; });
  }
  bool GetErrorsIf(qtvcl::StringList& strings, const std::function<bool(const TUserInputError*)>& filter) const;
  const TUserInputErrorList* ErrorList() const { return FErrorList; }

private:
  TUserInputErrorList* FErrorList = nullptr;
  TErrorProneObject* FParent;
};

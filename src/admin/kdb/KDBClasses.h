// Mirror classes of arrays of plain numbers: fixed-length vectors and a growable integer list,
// each element travelling as a change-flagged scalar.
#pragma once

#include "kdb/KDBUtils.h"

#include "IPC_ChangeFlags.h"

#include <cstddef>
#include <type_traits>
#include <vector>

// The mirror's allocator (zeroed blocks; std::bad_alloc when memory runs out).
void* KDBAllocBlock(std::size_t count, std::size_t size);
void KDBFreeBlock(void* block);

template <class V, class XUnion>
class TScalarFixedArray : public TFixedArray {
public:
  TScalarFixedArray(TKDBObject* parent, int count) : TFixedArray(parent, count), FArray(std::size_t(Count()), V{}) {}

  V GetItem(int index) const {
    CheckIndex(index);
    return FArray[std::size_t(index)];
  }
  void SetItem(int index, V value) {
    CheckIndex(index);
    FArray[std::size_t(index)] = value;
  }
  V operator[](int index) const { return GetItem(index); }

  // Takes the elements flagged changed; the others keep their values.
  void CopyFromX(const XUnion* src, int count) {
    KDBAssert(count == Count());
    for (int i = 0; i < count; ++i)
      if (src[i].NewState == sau_Changed) FArray[std::size_t(i)] = static_cast<V>(src[i].val_);
  }
  void CopyToX(XUnion* dst, int count) const {
    KDBAssert(count == Count());
    for (int i = 0; i < count; ++i) {
      dst[i].NewState = sau_Changed;
      dst[i].val_ = static_cast<std::remove_reference_t<decltype(dst[i].val_)>>(FArray[std::size_t(i)]);
    }
  }
  bool Equals(const TKDBObject& other) const override {
    auto* o = dynamic_cast<const TScalarFixedArray*>(&other);
    return o && o->Count() == Count() && o->FArray == FArray;
  }
  void Assign(const TKDBObject& other) override {
    auto& o = dynamic_cast<const TScalarFixedArray&>(other);
    for (int i = 0; i < Count(); ++i) SetItem(i, o.GetItem(i));
  }
  int IndexOf(V value) const {
    for (int i = 0; i < Count(); ++i)
      if (FArray[std::size_t(i)] == value) return i;
    return -1;
  }

private:
  std::vector<V> FArray;
};

class TIntegerFixedArray : public TScalarFixedArray<std::int32_t, X_intUnion> {
  VELM_KDB_FIXED_ARRAY(TIntegerFixedArray)
  using TScalarFixedArray::TScalarFixedArray;
};
class TLongwordFixedArray : public TScalarFixedArray<std::uint32_t, X_ulongUnion> {
  VELM_KDB_FIXED_ARRAY(TLongwordFixedArray)
  using TScalarFixedArray::TScalarFixedArray;
};
class TByteFixedArray : public TScalarFixedArray<std::uint8_t, X_ucharUnion> {
  VELM_KDB_FIXED_ARRAY(TByteFixedArray)
  using TScalarFixedArray::TScalarFixedArray;
};

// A growable list of numbers.
template <class V, class XUnion>
class TScalarVarArray : public TKDBObject {
public:
  explicit TScalarVarArray(TKDBObject* parent) : TKDBObject(parent) {}

  int Count() const { return int(FList.size()); }
  void SetCount(int n) { FList.resize(std::size_t(n < 0 ? 0 : n), V{}); }
  V GetItem(int index) const {
    KDBAssert(index >= 0 && index < Count(), "List index out of bounds");
    return FList[std::size_t(index)];
  }
  void SetItem(int index, V value) {
    KDBAssert(index >= 0 && index < Count(), "List index out of bounds");
    FList[std::size_t(index)] = value;
  }
  V operator[](int index) const { return GetItem(index); }
  // Appends without a limit; the new item's index.
  virtual int Add(V value) {
    FList.push_back(value);
    return Count() - 1;
  }
  virtual void Delete(int index) {
    KDBAssert(index >= 0 && index < Count(), "List index out of bounds");
    FList.erase(FList.begin() + index);
  }
  int IndexOf(V value) const {
    for (int i = 0; i < Count(); ++i)
      if (FList[std::size_t(i)] == value) return i;
    return -1;
  }

  // Elements not flagged changed are dropped.
  void CopyFromX(std::uint32_t len, const XUnion* src) {
    FList.clear();
    FList.reserve(len);
    for (std::uint32_t i = 0; i < len; ++i)
      if (src[i].NewState == sau_Changed) Add(static_cast<V>(src[i].val_));
  }
  // The block comes from the mirror's allocator and is released by FreeToXMem.
  void CopyToX(std::uint32_t& len, XUnion*& val) const {
    len = std::uint32_t(FList.size());
    val = len ? static_cast<XUnion*>(KDBAllocBlock(len, sizeof(XUnion))) : nullptr;
    for (std::uint32_t i = 0; i < len; ++i) {
      val[i].NewState = sau_Changed;
      val[i].val_ = static_cast<std::remove_reference_t<decltype(val[i].val_)>>(FList[i]);
    }
  }
  static void FreeToXMem(std::uint32_t& len, XUnion*& val) {
    KDBFreeBlock(val);
    val = nullptr;
    len = 0;
  }
  bool Equals(const TKDBObject& other) const override {
    auto* o = dynamic_cast<const TScalarVarArray*>(&other);
    return o && o->FList == FList;
  }
  void Assign(const TKDBObject& other) override {
    if (&other == this) return;
    auto& o = dynamic_cast<const TScalarVarArray&>(other);
    FList.clear();
    FList.reserve(o.FList.size());
    for (V v : o.FList) Add(v);
  }

private:
  std::vector<V> FList;
};

class TIntegerVarArray : public TScalarVarArray<std::int32_t, X_intUnion> {
  VELM_KDB_OBJECT(TIntegerVarArray)
  using TScalarVarArray::TScalarVarArray;
};

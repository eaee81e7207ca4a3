// The base of the objects VelmAdmin hands to a plug-in for the length of a call: it answers its
// own interface and the two base ones, counts no references, and frees the text cells it gave
// out (made with DLLStrSet / DLLStrSetWide).
#pragma once

#include "plugins/sdk/DLLStr.h"
#include "plugins/sdk/DevicePluginSDK.h"

template <class I>
class TDPHostObject : public I {
public:
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == Iid() || iid == IID_IBaseInterface || iid == IID_IInterface) {
      *obj = static_cast<I*>(this);
      return DP_S_OK;
    }
    *obj = nullptr;
    return DP_E_NOINTERFACE;
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override { DLLStrFree(s); }
  void FreeStr(PUnicodeString* s) override { DLLStrFree(s); }

protected:
  // The identifier of I.
  virtual TGUID Iid() const = 0;
  ~TDPHostObject() = default;
};

// Base of every object that takes part in remote calls.
#pragma once

class XRPC_Interface {
 public:
  XRPC_Interface() = default;
  XRPC_Interface(const XRPC_Interface&) = delete;
  XRPC_Interface& operator=(const XRPC_Interface&) = delete;

  // Called by an owner that gives the object up. Empty here; servants delete themselves.
  virtual void release() {}
  virtual ~XRPC_Interface() = default;
};

// The printer that receives the field visitors of generated records (xprint_<Type>).
//
// A visitor reports one value through numbered operations: 0-8 scalars (the coder's kind
// numbers), 9 float, 10 double, 11 enumeration, 12 text, 13 fixed text, 14 byte block,
// 15 array, 16/17 begin record/union, 18/19 end record/union, 20 an unlisted union arm.
#pragma once

#include <cstdint>

class XRPC_Printer;
// Visitor of one value: (printer, field name, pointer to the value).
typedef void (*xprintproc_t)(XRPC_Printer* printer, const char* name, const void* value);

class XRPC_Printer {
 public:
  enum Op {
    P_CHAR = 0, P_U_CHAR = 1, P_SHORT = 2, P_U_SHORT = 3, P_INT = 4, P_U_INT = 5,
    P_HYPER = 6, P_U_HYPER = 7, P_BOOL = 8, P_FLOAT = 9, P_DOUBLE = 10, P_ENUM = 11,
    P_STRING = 12, P_FIXEDSTRING = 13, P_BYTES = 14, P_ARRAY = 15, P_BEGIN_RECORD = 16,
    P_BEGIN_UNION = 17, P_END_RECORD = 18, P_END_UNION = 19, P_EMPTY_ARM = 20,
  };

  virtual ~XRPC_Printer() = default;
  virtual void begin(Op op, const char* name, const char* type_name, const void* value) = 0;
  virtual void end(Op op, const char* name) = 0;
  virtual void print_scalar(Op op, const char* name, std::int64_t value) = 0;
  virtual void print_real(Op op, const char* name, double value) = 0;
  virtual void print_enum(const char* name, const char* text, std::int32_t value) = 0;
  virtual void print_string(const char* name, const char* text) = 0;
  virtual void print_fixedstring(const char* name, const char* buffer, std::uint32_t size) = 0;
  virtual void print_bytes(const char* name, const void* data, std::uint32_t length) = 0;
  virtual void print_array(const char* name, const void* elements, std::uint32_t count,
                           std::uint32_t element_size, xprintproc_t element) = 0;
  virtual void empty_arm(const char* name, std::int32_t discriminant) = 0;
};

// The program's exception family. Library failures reported through the host callback become
// EVelmDllException (class 0), ECommunicationError (1) or EVelmDllLogicalError (2).
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

class EVelmError : public std::runtime_error {
public:
  explicit EVelmError(const QString& message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString& Message() const { return m_message; }

private:
  QString m_message;
};

class EVelmUserError : public EVelmError {
public:
  using EVelmError::EVelmError;
};

class EVelmBoxConnectionError : public EVelmError {
public:
  using EVelmError::EVelmError;
};

// No system can be used from this workstation: the library makes no tunnel (its TLS layer did not
// start). The message is the library's reason, for the user.
class EVelmNoTunnelError : public EVelmBoxConnectionError {
public:
  using EVelmBoxConnectionError::EVelmBoxConnectionError;
};

class EVelmDllException : public EVelmError {
public:
  // `code`: the data manager's error code (negative) of a refusal; 0 for any other failure.
  explicit EVelmDllException(const QString& message, std::int32_t code = 0) : EVelmError(message), m_code(code) {}
  std::int32_t Code() const { return m_code; }

private:
  std::int32_t m_code = 0;
};

class ECommunicationError : public EVelmDllException {
public:
  using EVelmDllException::EVelmDllException;
};

class EVelmDllLogicalError : public EVelmDllException {
public:
  using EVelmDllException::EVelmDllException;
};

// A text that does not read as the number or flag asked for.
class EConvertError : public EVelmError {
public:
  using EVelmError::EVelmError;
};

// What the update user-interface library and the program that loads it share: the receiver
// "window" the program hands over (a target for posted messages) and the messages posted to it.
#pragma once

#include <cstdint>

extern "C" {

// The program's message receiver: Post queues the message for the program's user-interface
// thread and returns non-zero when it took it. Valid while the program runs.
struct TVelmMessageWindow {
  int (*Post)(void* context, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  void* Context;
};

// Entry points of "VelmUpdateUI.uui", looked up by name. The host is a length-prefixed 8-bit text
// (first byte the length, at most 255); the results are 16-bit booleans (non-zero = true).
typedef void (*TSetMessageReceiverHandleProc)(void* window);
typedef std::int16_t (*TConnectToUpdateAgentProc)(const unsigned char* host);
typedef std::int16_t (*TRunUpdateWizardProc)();

}  // extern "C"

// The messages by which the library reports to the program.
enum : std::uint32_t {
  kUpdateUIImmediateReboot = 2424,  // the system is to install and restart now
  kUpdateUIUpgradeFinished = 2425,  // the upgrade has ended on the library's side
  kUpdateUIRevertRequest = 2426,    // the unpacked package is to be reverted
};

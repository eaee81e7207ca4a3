// The simulated system's update service (7117): version answer, whole-file and block-wise file
// reads, interface versions, the update descriptor, and a small HTTP/1.0 server that hands out
// the descriptor's download items. Settings are kept per simulated system.
#pragma once

#include <cstdint>
#include <string>

#include "xrpc/XRPC_Server.h"

class Sim_Model;

struct Sim_Update_Config {
  bool needs_update = false;       // the version check answers "incompatible"
  std::string files_dir;           // files served by their bare name (empty: none)
  // Answer of the descriptor query; "$HTTP" stands for "http://<system address>:<http_port>".
  // Empty: a response with an "error" line.
  std::string descriptor;
  bool block_interface = true;     // the block interface is reported as supported
  std::uint32_t block_size = 4096;
  bool empty_block_before_end = false;  // block reads answer empty blocks before the end
  std::uint16_t http_port = 7180;  // 0: no HTTP server
};

// The system's settings (defaults when none were set).
Sim_Update_Config sim_update_config(const Sim_Model* model);
// Stores the settings and (re)starts the HTTP server on the system's address when files_dir is
// set; throws ESL_Exception when its port cannot be bound.
void sim_update_set(const Sim_Model* model, const Sim_Update_Config& config);
// Stops the HTTP server and forgets the settings.
void sim_update_clear(const Sim_Model* model);
// velmsim's settings: "needs_update" (0/1), "update_dir", "update_descriptor",
// "update_blocks" (0/1), "update_block_size"; false for another key or a bad value.
bool sim_update_apply(const Sim_Model* model, const std::string& key, const std::string& value);

// Servant factories of the update service's interfaces.
XRPC_Interface* sim_update_make_ui_update(XRPC_Server_Context* context);
XRPC_Interface* sim_update_make_ifversion(XRPC_Server_Context* context);
XRPC_Interface* sim_update_make_filerw(XRPC_Server_Context* context);
// The descriptor module (0xE3), served beside the update module on 7117.
const XRPC_Module_Def* sim_update_info_module();

// Small bridges between the socket layer and the generated records, kept free of address types
// so that either side can include it.
#pragma once

#include <cstdint>
#include <memory>

#include "xrpc/XRPC_Client.h"

struct t_ip_endpoint;

// A direct remote-call connection to addr:port (IPv4, host order). timeout in ms, -1: the
// calling thread's default. Throws the socket layer's exception when it cannot connect.
std::unique_ptr<XRPC_Client_Connection> open_direct_connection(std::uint32_t addr,
                                                               std::uint16_t port,
                                                               std::uint32_t timeout);

// A dotted IPv4 text directly, else the first IPv4 address a host-name look-up gives. False
// leaves addr unchanged.
bool ResolveHostAddress(const char* text, std::uint32_t* addr);

// Fills an endpoint record as IPv4 address and port (host order).
void set_endpoint_v4(t_ip_endpoint* ep, std::uint32_t addr, std::uint16_t port);
